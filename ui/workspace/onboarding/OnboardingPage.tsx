import { useNavigate } from 'react-router';
import { Sparkles } from 'lucide-react';
import { useAppStore } from '../../core/app/useAppStore';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { Button, Logo, Placeholder } from '../../core/ui';

/** The first-run journey. Until it is built, it offers the way to an account and past set-up. */
export default function OnboardingPage() {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const complete = useAppStore((s) => s.setOnboardingCompleted);
  const navigate = useNavigate();
  return (
    <main className="flex min-h-screen flex-col bg-canvas">
      <header className="flex h-16 items-center px-6">
        <Logo />
      </header>
      <Placeholder title="Welcome to Quorix Flow" description="Set up dictation, shortcuts and your report preferences in a few steps." icon={Sparkles}>
        {isAuthenticated ? (
          <Button onClick={() => complete(true)}>Skip setup</Button>
        ) : (
          <Button onClick={() => void navigate('/auth')}>Sign in or create an account</Button>
        )}
      </Placeholder>
    </main>
  );
}
