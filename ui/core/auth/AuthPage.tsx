/**
 * The sign-in and sign-up page. After success it does not navigate: the start-up redirects move a
 * signed-in user on.
 */
import { useState } from 'react';
import { Controller, useForm, type UseFormRegisterReturn } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { z } from 'zod';
import { AlertCircle } from 'lucide-react';
import { Button, Field, Input, Logo, PasswordInput, Select } from '../ui';
import { useAuthStore } from './useAuthStore';

export const SPECIALIZATIONS = [
  { value: 'radiology', label: 'Radiology' },
  { value: 'diagnostic-radiology', label: 'Diagnostic Radiology' },
  { value: 'interventional-radiology', label: 'Interventional Radiology' },
  { value: 'nuclear-medicine', label: 'Nuclear Medicine' },
  { value: 'radiation-oncology', label: 'Radiation Oncology' },
  { value: 'other', label: 'Other' },
];

export const REGIONS = [
  { value: 'US', label: 'United States' },
  { value: 'EU', label: 'European Union' },
  { value: 'IN', label: 'India' },
];

const email = z.string().email('Please enter a valid email address');
const password = z.string().min(6, 'Password must be at least 6 characters');

export const signInSchema = z.object({ email, password });

export const signUpSchema = z.object({
  name: z.string().min(2, 'Name must be at least 2 characters'),
  email,
  password,
  specialization: z.string().min(1, 'Please select a specialization'),
  region: z.enum(['EU', 'IN', 'US'], { message: 'Please select a region' }),
});

type SignInValues = z.infer<typeof signInSchema>;
type SignUpValues = z.infer<typeof signUpSchema>;

const BLOBS = [
  'left-[-8%] top-[-10%] h-[26rem] w-[26rem] bg-cyan-400/30 [animation-delay:-3s]',
  'right-[-10%] top-[8%] h-[22rem] w-[22rem] bg-indigo-400/25 [animation-delay:-9s]',
  'left-[20%] bottom-[-14%] h-[24rem] w-[24rem] bg-teal-400/25 [animation-delay:-14s]',
  'right-[12%] bottom-[-6%] h-[18rem] w-[18rem] bg-sky-500/25 [animation-delay:-6s]',
  'left-[45%] top-[30%] h-[14rem] w-[14rem] bg-emerald-300/20 [animation-delay:-20s]',
];

function DriftingBackground() {
  return (
    <div aria-hidden="true" className="pointer-events-none absolute inset-0 overflow-hidden">
      {BLOBS.map((blob) => (
        <div key={blob} className={`absolute rounded-full blur-3xl animate-drift ${blob}`} />
      ))}
    </div>
  );
}

function FormError({ text }: { text: string }) {
  return (
    <div role="alert" className="flex items-center gap-2 rounded-control border border-danger/30 bg-danger-soft px-3 py-2 text-caption text-danger">
      <AlertCircle size={16} className="shrink-0" />
      {text}
    </div>
  );
}

function FormHeader({ title, line }: { title: string; line: string }) {
  return (
    <header className="mb-1 text-center">
      <h1 className="text-display font-semibold tracking-tight">{title}</h1>
      <p className="mt-1 text-muted">{line}</p>
    </header>
  );
}

function EmailField({ error, registration }: { error?: string; registration: UseFormRegisterReturn }) {
  return (
    <Field label="Email" error={error}>
      {({ id, describedBy, invalid }) => (
        <Input id={id} type="email" autoComplete="email" placeholder="Enter your email" aria-invalid={invalid} aria-describedby={describedBy} {...registration} />
      )}
    </Field>
  );
}

function PasswordField({ error, registration, placeholder, autoComplete }: { error?: string; registration: UseFormRegisterReturn; placeholder: string; autoComplete: string }) {
  return (
    <Field label="Password" error={error}>
      {({ id, describedBy, invalid }) => (
        <PasswordInput id={id} autoComplete={autoComplete} placeholder={placeholder} aria-invalid={invalid} aria-describedby={describedBy} {...registration} />
      )}
    </Field>
  );
}

function SwitchLine({ question, action, onClick }: { question: string; action: string; onClick(): void }) {
  return (
    <p className="text-center text-muted">
      {question}{' '}
      <button type="button" onClick={onClick} className="font-medium text-accent hover:underline focus-visible:outline-2 focus-visible:outline-ring">
        {action}
      </button>
    </p>
  );
}

function SignInForm({ onSwitch }: { onSwitch(): void }) {
  const login = useAuthStore((s) => s.login);
  const isLoading = useAuthStore((s) => s.isLoading);
  const [failed, setFailed] = useState(false);
  const { register, handleSubmit, formState } = useForm<SignInValues>({ resolver: zodResolver(signInSchema) });
  const errors = formState.errors;

  const submit = handleSubmit(async (values) => {
    setFailed(false);
    try {
      await login(values.email, values.password);
    } catch {
      setFailed(true);
    }
  });

  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-4">
      <FormHeader title="Welcome Back" line="Sign in to your account" />
      <EmailField error={errors.email?.message} registration={register('email')} />
      <PasswordField error={errors.password?.message} registration={register('password')} placeholder="Enter your password" autoComplete="current-password" />
      {failed && <FormError text="Invalid email or password. Please try again." />}
      <Button type="submit" size="lg" busy={isLoading} className="mt-1 w-full">
        {isLoading ? 'Signing in...' : 'Sign In'}
      </Button>
      <SwitchLine question="Don't have an account?" action="Sign up" onClick={onSwitch} />
    </form>
  );
}

function SignUpForm({ onSwitch }: { onSwitch(): void }) {
  const signup = useAuthStore((s) => s.signup);
  const isLoading = useAuthStore((s) => s.isLoading);
  const [failed, setFailed] = useState(false);
  const { register, control, handleSubmit, formState } = useForm<SignUpValues>({
    resolver: zodResolver(signUpSchema),
    defaultValues: { name: '', email: '', password: '', specialization: '', region: 'US' },
  });
  const errors = formState.errors;

  const submit = handleSubmit(async (values) => {
    setFailed(false);
    try {
      await signup(values);
    } catch {
      setFailed(true);
    }
  });

  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-4">
      <FormHeader title="Create Account" line="Join Quorix Flow" />
      <Field label="Full Name" error={errors.name?.message}>
        {({ id, describedBy, invalid }) => (
          <Input id={id} autoComplete="name" placeholder="Enter your full name" aria-invalid={invalid} aria-describedby={describedBy} {...register('name')} />
        )}
      </Field>
      <EmailField error={errors.email?.message} registration={register('email')} />
      <PasswordField error={errors.password?.message} registration={register('password')} placeholder="Create a password" autoComplete="new-password" />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
        <Field label="Specialization" error={errors.specialization?.message}>
          {({ id, describedBy, invalid }) => (
            <Controller
              control={control}
              name="specialization"
              render={({ field }) => (
                <Select id={id} value={field.value} onValueChange={field.onChange} onBlur={field.onBlur} options={SPECIALIZATIONS} placeholder="Select your specialization" invalid={invalid} describedBy={describedBy} />
              )}
            />
          )}
        </Field>
        <Field label="Region" error={errors.region?.message}>
          {({ id, describedBy, invalid }) => (
            <Controller
              control={control}
              name="region"
              render={({ field }) => (
                <Select id={id} value={field.value} onValueChange={field.onChange} onBlur={field.onBlur} options={REGIONS} placeholder="Select your region" invalid={invalid} describedBy={describedBy} />
              )}
            />
          )}
        </Field>
      </div>
      {failed && <FormError text="Failed to create account. Please try again." />}
      <Button type="submit" size="lg" busy={isLoading} className="mt-1 w-full">
        {isLoading ? 'Creating account...' : 'Create Account'}
      </Button>
      <SwitchLine question="Already have an account?" action="Sign in" onClick={onSwitch} />
    </form>
  );
}

export function AuthPage() {
  const [mode, setMode] = useState<'signin' | 'signup'>('signin');
  return (
    <main className="relative flex min-h-screen items-center justify-center overflow-hidden bg-canvas px-4 py-10">
      <DriftingBackground />
      <div className="relative w-full max-w-[28rem] rounded-card border border-line bg-surface/90 p-8 shadow-card backdrop-blur-md">
        <div className="mb-6 flex justify-center">
          <Logo />
        </div>
        {mode === 'signin' ? <SignInForm onSwitch={() => setMode('signup')} /> : <SignUpForm onSwitch={() => setMode('signin')} />}
      </div>
    </main>
  );
}
