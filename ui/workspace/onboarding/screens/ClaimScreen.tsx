/** The claim: create the account (or save the profile when signed in) with the journey's answers. */
import { useState } from 'react';
import { Lock, MapPin } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useAuthStore } from '../../../core/auth/useAuthStore';
import { Button, Input, PasswordInput, cn } from '../../../core/ui';
import { canClaim, failureMessage, onboardingRecord, profileChanges, REGIONS, signupData } from '../journey/claim';
import { DEFAULT_SPECIALTY } from '../journey/content';
import { firstName } from '../journey/names';
import { formatBest } from '../journey/personalBest';
import type { ScreenProps } from '../useJourney';

function LockedRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex items-center justify-between gap-4 px-4 py-3">
      <span className="text-caption font-semibold uppercase tracking-[0.12em] text-muted">{label}</span>
      <span className="flex items-center gap-2 font-medium">
        {value}
        <Lock size={13} className="text-muted" aria-hidden />
      </span>
    </div>
  );
}

export function ClaimScreen({ ctx, update, next }: ScreenProps) {
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const user = useAuthStore((s) => s.user);
  const signup = useAuthStore((s) => s.signup);
  const updateProfile = useAuthStore((s) => s.updateProfile);
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // A sign-up signs the user in before the journey moves on: the screen keeps its wording meanwhile.
  const [submittedSignedIn, setSubmittedSignedIn] = useState<boolean | null>(null);

  const signedIn = submittedSignedIn ?? isAuthenticated;
  const best = formatBest(ctx.reportTime);
  const first = firstName(ctx.name);
  const enabled = canClaim({ signedIn, busy, email, password });

  const submit = async () => {
    if (!enabled) return;
    setBusy(true);
    setSubmittedSignedIn(signedIn);
    setFailure(null);
    try {
      if (signedIn) {
        await updateProfile(profileChanges(ctx, user));
      } else {
        await signup(signupData(ctx, email, password));
        try {
          await updateProfile({ onboarding: onboardingRecord(ctx) });
        } catch (error) {
          // The account exists; the answers are a nicety the journey need not stop for.
          console.error('Failed to save onboarding prefs:', error);
        }
      }
      next();
    } catch (error) {
      setFailure(failureMessage(error, signedIn));
      setBusy(false);
      setSubmittedSignedIn(null);
    }
  };

  return (
    <div className="flex flex-1 items-center justify-center px-6 py-6">
      <form
        className="qf-rise flex w-full max-w-md flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <div>
          <h1 className="text-display font-semibold tracking-tight">
            {signedIn ? `Keep your status, Dr. ${first}.` : `Claim your spot, Dr. ${first}.`}
          </h1>
          <p className="mt-1.5 text-muted">
            {signedIn ? `Save your setup and your new best of ${best} to keep going.` : `Create your account to save your setup and your new best of ${best}.`}
          </p>
        </div>
        <div className="divide-y divide-line overflow-hidden rounded-card border border-line bg-surface-2/60">
          <LockedRow label="Name" value={ctx.name.trim() ? `Dr. ${ctx.name.trim()}` : '—'} />
          <LockedRow label="Specialization" value={ctx.spec || DEFAULT_SPECIALTY} />
        </div>
        {signedIn ? (
          user?.email ? (
            <div className="flex items-center justify-between rounded-card border border-line bg-surface px-4 py-3">
              <span className="text-caption font-semibold uppercase tracking-[0.12em] text-muted">Signed in as</span>
              <span className="font-medium">{user.email}</span>
            </div>
          ) : null
        ) : (
          <div className="flex flex-col gap-3">
            <label className="flex flex-col gap-1.5">
              <span className="text-caption font-semibold text-fg">Email</span>
              <Input type="email" autoComplete="email" placeholder="you@hospital.org" value={email} onChange={(event) => setEmail(event.target.value)} />
            </label>
            <label className="flex flex-col gap-1.5">
              <span className="text-caption font-semibold text-fg">Password</span>
              <PasswordInput autoComplete="new-password" placeholder="At least 6 characters" value={password} onChange={(event) => setPassword(event.target.value)} />
            </label>
          </div>
        )}
        <div className="flex flex-col gap-2">
          <span className="text-caption font-semibold text-fg">Region</span>
          <div role="radiogroup" aria-label="Region" className="grid grid-cols-3 gap-2">
            {REGIONS.map((region) => (
              <button
                key={region}
                type="button"
                role="radio"
                aria-checked={ctx.region === region}
                onClick={() => update({ region })}
                className={cn(
                  'h-10 rounded-control border font-semibold transition-colors',
                  ctx.region === region ? 'border-accent bg-accent-soft text-fg' : 'border-line bg-surface text-muted hover:text-fg',
                )}
              >
                {region}
              </button>
            ))}
          </div>
          <p className="flex items-center gap-1.5 text-caption text-muted">
            <MapPin size={12} aria-hidden /> Your data stays in your region.
          </p>
        </div>
        {failure && (
          <p role="alert" className="rounded-control border border-danger/40 bg-danger-soft px-3 py-2 text-danger">
            {failure}
          </p>
        )}
        <Button type="submit" size="lg" disabled={!enabled} busy={busy}>
          {busy ? (signedIn ? 'Saving…' : 'Creating account…') : signedIn ? 'Save & continue' : 'Create account'}
        </Button>
        {!signedIn && (
          <p className="text-center text-muted">
            Already have an account?{' '}
            <button type="button" className="font-semibold text-accent hover:underline" onClick={() => void navigate('/auth')}>
              Log in
            </button>
          </p>
        )}
      </form>
    </div>
  );
}
