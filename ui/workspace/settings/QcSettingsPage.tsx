/**
 * The QC reviewer's settings ("/qc-settings"): microphone permission, the push-to-talk and
 * floating-window shortcuts, and the profile. Opening it also brings up the floating panel.
 */
import { useEffect } from 'react';
import { ShortcutCard, handOverStoredPttShortcut } from '../../dictation/shortcuts';
import { BrandFooter } from './BrandFooter';
import { MICROPHONE_TEXTS, MicrophoneCard } from './MicrophoneCard';
import { ProfileCard } from './ProfileCard';
import { NoticeLine, SettingsHeader } from './SettingsParts';
import { useQcPanelAutoOpen } from './useQcPanelAutoOpen';
import { useSettingsProfile } from './useSettingsProfile';

export default function QcSettingsPage() {
  const settings = useSettingsProfile();
  useQcPanelAutoOpen();

  // The shell gets the stored push-to-talk key once more, in case it lost it since start-up.
  useEffect(() => {
    void handOverStoredPttShortcut();
  }, []);

  return (
    <section className="mx-auto flex w-full max-w-5xl flex-col gap-6 p-6">
      <SettingsHeader subtitle="QC reviewer preferences and shortcuts" loading={settings.loading} onRefresh={() => void settings.reload()} />
      <NoticeLine notice={settings.notice} />

      <MicrophoneCard texts={MICROPHONE_TEXTS.qc} />

      <div className="grid gap-6 lg:grid-cols-2">
        <ShortcutCard variant="ptt" className="h-full" />
        <ShortcutCard variant="qcFloater" className="h-full" />
      </div>

      <ProfileCard
        profile={settings.profile}
        loading={settings.loading}
        showRegion={false}
        specializationPlaceholder="QC Reviewer"
        update={settings.update}
        reload={settings.reload}
        setNotice={settings.setNotice}
      />

      <BrandFooter withBadge={false} />
    </section>
  );
}
