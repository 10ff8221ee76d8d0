/**
 * The main settings page (the "settings" section of the main page): microphone permission,
 * shortcuts, dictation responsiveness, how reports are written, and the profile.
 */
import { Info } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { ShortcutCard } from '../../dictation/shortcuts';
import { BrandFooter } from './BrandFooter';
import { MICROPHONE_TEXTS, MicrophoneCard } from './MicrophoneCard';
import { ProfileCard } from './ProfileCard';
import { ReportDetailCard, WritingStyleCard } from './ReportPreferenceCards';
import { ResponsivenessCard } from './ResponsivenessCard';
import { NoticeLine, SettingsCard, SettingsHeader } from './SettingsParts';
import { readWritingStyle } from './settingsOptions';
import { useSettingsProfile } from './useSettingsProfile';

const ABOUT_LINES: [string, string][] = [
  ['Name:', ' Your display name shown in the application'],
  ['Email:', ' Linked to your account (cannot be changed for security)'],
  ['Specialization:', ' Your medical specialty'],
  ['Region:', ' Affects report formatting, privacy standards, and regulatory compliance (HIPAA for US, GDPR for EU)'],
];

export interface SettingsPageProps {
  /**
   * More setting cards, shown after "Profile Information" and before "About Your Settings" (the
   * place for the paste-format and meaning-change-guard cards).
   */
  children?: ReactNode;
}

export function SettingsPage({ children }: SettingsPageProps) {
  const settings = useSettingsProfile();
  const sessionUser = useAuthStore((state) => state.user);
  // Until the first load answers, the session's copy of the profile stands in.
  const source = settings.profile ?? sessionUser;
  const detailLevel = source?.reportDetailLevel ?? 'simple';
  const writingStyle = useMemo(() => readWritingStyle(source?.reportPrefs), [source]);

  return (
    <section className="mx-auto flex w-full max-w-5xl flex-col gap-6 p-6">
      <SettingsHeader subtitle="Manage your profile and preferences" loading={settings.loading} onRefresh={() => void settings.reload()} />
      <NoticeLine notice={settings.notice} />

      <MicrophoneCard texts={MICROPHONE_TEXTS.main} />

      <div className="grid gap-6 lg:grid-cols-2">
        <ShortcutCard variant="mic" className="h-full" />
        <ShortcutCard variant="floater" className="h-full" />
      </div>

      <ResponsivenessCard />

      <ReportDetailCard stored={detailLevel} update={settings.update} setNotice={settings.setNotice} />
      <WritingStyleCard stored={writingStyle} update={settings.update} setNotice={settings.setNotice} />

      <ProfileCard
        profile={settings.profile}
        loading={settings.loading}
        showRegion
        specializationPlaceholder="Radiology"
        update={settings.update}
        reload={settings.reload}
        setNotice={settings.setNotice}
      />

      {children}

      <SettingsCard title="About Your Settings" icon={Info}>
        <ul className="grid gap-2 text-body text-muted">
          {ABOUT_LINES.map(([label, text]) => (
            <li key={label}>
              <strong className="font-semibold text-fg">{label}</strong>
              {text}
            </li>
          ))}
        </ul>
      </SettingsCard>

      <BrandFooter withBadge />
    </section>
  );
}
