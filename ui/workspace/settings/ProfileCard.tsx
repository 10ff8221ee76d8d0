/**
 * "Profile Information": name, e-mail (read only), specialization and, on the main settings page,
 * the region. Saving sends the name, the specialization and the one region on offer, then loads
 * the profile again.
 */
import { zodResolver } from '@hookform/resolvers/zod';
import { AlertTriangle, Save, UserRound } from 'lucide-react';
import { Controller, useForm } from 'react-hook-form';
import { z } from 'zod';
import type { ProfileChanges } from '../../core/auth';
import type { User } from '../../core/records/types';
import { Button, Field, Input, Select, Spinner } from '../../core/ui';
import { OFFERED_REGION, REGION_OPTIONS, specializationText, specializationValue } from './settingsOptions';
import { SettingsCard } from './SettingsParts';
import { failureText, type Notice } from './useSettingsProfile';

const profileSchema = z.object({
  name: z.string().trim().min(1, 'Full name is required'),
  specialization: z.string().trim(),
  // Only one region is offered; whatever the profile held, the form shows and sends it.
  region: z.literal(OFFERED_REGION),
});

type ProfileValues = z.infer<typeof profileSchema>;

const formValues = (profile: User | null): ProfileValues => ({
  name: profile?.name ?? '',
  specialization: specializationText(profile?.specialization ?? ''),
  region: OFFERED_REGION,
});

export interface ProfileCardProps {
  profile: User | null;
  loading: boolean;
  /** The main settings page shows the region; the QC page does not (it still sends it). */
  showRegion: boolean;
  specializationPlaceholder: string;
  update(changes: ProfileChanges): Promise<void>;
  reload(): Promise<void>;
  setNotice(notice: Notice | null): void;
}

export function ProfileCard({ loading, ...form }: ProfileCardProps) {
  return (
    <SettingsCard title="Profile Information" description="Update your personal details" icon={UserRound}>
      {loading ? (
        <div role="status" className="flex items-center justify-center gap-3 py-10 text-muted">
          <Spinner size={20} className="text-accent" />
          <span>Loading your profile from the server...</span>
        </div>
      ) : (
        <ProfileForm {...form} />
      )}
    </SettingsCard>
  );
}

/**
 * The form, made afresh from each load's profile (it is not shown while loading), so a value typed
 * after the form appears is never overwritten by the load that brought it.
 */
function ProfileForm({ profile, showRegion, specializationPlaceholder, update, reload, setNotice }: Omit<ProfileCardProps, 'loading'>) {
  const { register, control, handleSubmit, formState } = useForm<ProfileValues>({
    resolver: zodResolver(profileSchema),
    defaultValues: formValues(profile),
  });

  const submit = handleSubmit(async (values) => {
    setNotice(null);
    try {
      await update({ name: values.name, specialization: specializationValue(values.specialization), region: OFFERED_REGION });
    } catch (error) {
      console.error('Failed to update profile:', error);
      setNotice({ tone: 'error', text: failureText(error, 'Failed to update profile') });
      return;
    }
    await reload();
    setNotice({ tone: 'success', text: 'Profile updated successfully' });
  });

  const saving = formState.isSubmitting;
  const errors = formState.errors;

  return (
    <form onSubmit={(event) => void submit(event)} noValidate className="flex flex-col gap-5">
      <div className="grid gap-5 sm:grid-cols-2">
        <Field label="Full Name *" error={errors.name?.message}>
          {({ id, describedBy, invalid }) => (
            <Input id={id} autoComplete="name" placeholder="Dr. John Smith" aria-invalid={invalid} aria-describedby={describedBy} {...register('name')} />
          )}
        </Field>
        <Field label="Email" hint="Email cannot be changed">
          {({ id, describedBy }) => <Input id={id} type="email" value={profile?.email ?? ''} disabled readOnly aria-describedby={describedBy} />}
        </Field>
        <Field label="Specialization">
          {({ id }) => <Input id={id} placeholder={specializationPlaceholder} {...register('specialization')} />}
        </Field>
        {showRegion && (
          <Field label="Region *">
            {({ id, describedBy }) => (
              <Controller
                control={control}
                name="region"
                render={({ field }) => (
                  <Select id={id} value={field.value} onValueChange={field.onChange} options={REGION_OPTIONS} describedBy={describedBy} />
                )}
              />
            )}
          </Field>
        )}
      </div>
      {showRegion && (
        <p className="flex items-start gap-2 rounded-control border border-danger/25 bg-danger-soft/60 px-3 py-2.5 text-caption text-danger">
          <AlertTriangle size={16} aria-hidden className="mt-px shrink-0" />
          <span>
            <strong>Warning:</strong> Changing your region will result in <strong>loss of all your existing data</strong> (reports,
            templates, macros). This is a destructive action and cannot be undone.
          </span>
        </p>
      )}
      <div className="flex justify-end">
        <Button type="submit" busy={saving}>
          {!saving && <Save size={16} aria-hidden />}
          {saving ? 'Saving...' : 'Save Changes'}
        </Button>
      </div>
    </form>
  );
}
