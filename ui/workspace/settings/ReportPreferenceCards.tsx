/**
 * "Report Detail Level" and "Report Writing Style": choices saved to the profile as soon as they
 * are made, put back when the save fails.
 */
import { FileText, PenLine } from 'lucide-react';
import type { ProfileChanges } from '../../core/auth';
import { DETAIL_LEVEL_OPTIONS, STYLE_GROUPS, sameStyle, writingStyleUpdate, type DetailLevel, type WritingStyle } from './settingsOptions';
import { usePreferenceChoice } from './preferenceChoice';
import { OptionCard, SaveStatus, SettingsCard } from './SettingsParts';
import { failureText, type Notice } from './useSettingsProfile';

interface PreferenceCardProps<T> {
  stored: T;
  update(changes: ProfileChanges): Promise<void>;
  setNotice(notice: Notice | null): void;
}

const sameLevel = (a: DetailLevel, b: DetailLevel) => a === b;

export function ReportDetailCard({ stored, update, setNotice }: PreferenceCardProps<DetailLevel>) {
  const choice = usePreferenceChoice<DetailLevel>({
    stored,
    same: sameLevel,
    save: (level) => {
      setNotice(null);
      return update({ reportDetailLevel: level });
    },
    onFailure: (error) => {
      console.error('Failed to update report detail level:', error);
      setNotice({ tone: 'error', text: failureText(error, 'Failed to update report detail level') });
    },
  });
  return (
    <SettingsCard
      title="Report Detail Level"
      description="Choose how much detail the AI adds when generating a report from your dictation"
      icon={FileText}
    >
      <div role="radiogroup" aria-label="Report Detail Level" className="grid gap-3 sm:grid-cols-2">
        {DETAIL_LEVEL_OPTIONS.map((option) => (
          <OptionCard
            key={option.value}
            label={option.label}
            description={option.description}
            chosen={choice.value === option.value}
            onChoose={() => choice.choose(option.value)}
          />
        ))}
      </div>
      <SaveStatus saving={choice.saving} saved={choice.saved} savedText=" Preference saved" />
    </SettingsCard>
  );
}

export function WritingStyleCard({ stored, update, setNotice }: PreferenceCardProps<WritingStyle>) {
  const choice = usePreferenceChoice<WritingStyle>({
    stored,
    same: sameStyle,
    save: (style) => {
      setNotice(null);
      return update({ onboarding: writingStyleUpdate(style) });
    },
    onFailure: (error) => {
      console.error('Failed to update report writing style:', error);
      setNotice({ tone: 'error', text: failureText(error, 'Failed to update report writing style') });
    },
  });
  return (
    <SettingsCard
      title="Report Writing Style"
      description="Fine-tune how your reports read — the preferences you set during onboarding"
      icon={PenLine}
    >
      <div className="flex flex-col gap-5">
        {STYLE_GROUPS.map((group) => (
          <div key={group.key}>
            <p className="text-body font-medium text-fg">
              {group.title}
              <span className="ml-2 text-caption font-normal text-muted">{group.subtitle}</span>
            </p>
            <div role="radiogroup" aria-label={group.title} className="mt-2 grid gap-3 sm:grid-cols-3">
              {group.options.map((option) => (
                <OptionCard
                  key={option.value}
                  label={option.label}
                  description={option.description}
                  chosen={choice.value[group.key] === option.value}
                  onChoose={() => choice.choose({ ...choice.value, [group.key]: option.value })}
                />
              ))}
            </div>
          </div>
        ))}
      </div>
      <SaveStatus saving={choice.saving} saved={choice.saved} savedText=" Preferences saved" />
    </SettingsCard>
  );
}
