/**
 * The first-run journey on "/onboarding": seven screens, one after the other, from who the user is
 * to their first real report. The answers and the current screen survive a restart.
 */
import { useCallback, type ComponentType } from 'react';
import { useNavigate } from 'react-router';
import { LogIn } from 'lucide-react';
import { useAppStore } from '../../core/app/useAppStore';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { Button, Logo } from '../../core/ui';
import { removeJourney, type ScreenId } from './journey/journeyRecord';
import { metaParts } from './journey/names';
import { ProgressArc } from './ProgressArc';
import { screenCtx, useJourney, type ScreenProps } from './useJourney';
import { IdScreen } from './screens/IdScreen';
import { ChallengeScreen } from './screens/ChallengeScreen';
import { SandboxScreen } from './sandbox/SandboxScreen';
import { PayoffScreen } from './screens/PayoffScreen';
import { ClaimScreen } from './screens/ClaimScreen';
import { TemplatesScreen } from './screens/TemplatesScreen';
import { LaunchScreen } from './screens/LaunchScreen';
import './onboarding.css';

const SCREEN_VIEWS: Record<ScreenId, ComponentType<ScreenProps & { complete(): void }>> = {
  id: IdScreen,
  challenge: ChallengeScreen,
  sandbox: SandboxScreen,
  payoff: PayoffScreen,
  claim: ClaimScreen,
  templates: TemplatesScreen,
  launch: LaunchScreen,
};

export default function OnboardingPage() {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const setOnboardingCompleted = useAppStore((s) => s.setOnboardingCompleted);
  const navigate = useNavigate();
  const { record, update, next } = useJourney();
  const { screen } = record;
  const ctx = screenCtx(record.ctx);

  const complete = useCallback(() => {
    removeJourney();
    setOnboardingCompleted(true);
    void navigate('/', { replace: true });
  }, [navigate, setOnboardingCompleted]);

  const View = SCREEN_VIEWS[screen];
  const meta = metaParts(ctx.name, ctx.spec);

  return (
    <main className="qf-journey relative flex h-screen flex-col overflow-hidden bg-canvas text-fg" data-screen={screen}>
      <div aria-hidden className="qf-journey-glow" />
      <header className="relative z-10 flex h-16 shrink-0 items-center justify-between gap-4 px-6">
        <div className="flex min-w-0 items-center gap-4">
          {screen !== 'id' && (
            <>
              <Logo />
              {meta.length > 0 && (
                <p className="truncate text-caption text-muted" data-testid="journey-meta">
                  {meta.map((part, index) => (
                    <span key={part}>
                      {index > 0 && <span className="mx-1.5" aria-hidden>·</span>}
                      {part}
                    </span>
                  ))}
                </p>
              )}
            </>
          )}
        </div>
        {!isAuthenticated && (
          <Button variant="secondary" size="sm" onClick={() => void navigate('/auth')}>
            <LogIn size={14} aria-hidden />
            Log in
          </Button>
        )}
      </header>
      <section className="relative z-10 flex min-h-0 flex-1 flex-col overflow-y-auto">
        <View key={screen} ctx={ctx} update={update} next={next} complete={complete} />
      </section>
      <footer className="relative z-10 shrink-0 pb-5 pt-3">
        <ProgressArc screen={screen} />
      </footer>
    </main>
  );
}
