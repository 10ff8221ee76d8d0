/** "Make it mine": the writing style, one group at a time, with the report following each choice. */
import { useState } from 'react';
import { Check } from 'lucide-react';
import { Button, cn } from '../../../core/ui';
import { ADVICE_GROUP, IMPRESSION_GROUP, NORMALS_GROUP } from '../journey/content';
import type { StyleChoices } from '../journey/demoReport';

const GROUPS = [IMPRESSION_GROUP, NORMALS_GROUP, ADVICE_GROUP] as const;

export function StylePanel({ choices, onChoose, onSave }: { choices: StyleChoices; onChoose(choices: StyleChoices): void; onSave(): void }) {
  const [index, setIndex] = useState(0);
  const group = GROUPS[index];
  const last = index === GROUPS.length - 1;
  return (
    <aside className="qf-rise flex w-80 shrink-0 flex-col gap-4 self-start rounded-card border border-accent/40 bg-surface p-5 shadow-card" aria-label="Make it mine" data-testid="style-panel">
      <div>
        <h2 className="text-title font-semibold tracking-tight">Make it mine</h2>
        <p className="mt-0.5 text-caption text-muted">Tune how Quorix writes. Your report updates live.</p>
      </div>
      <div key={group.key} className="qf-rise flex flex-col gap-2">
        <p className="text-caption font-semibold uppercase tracking-[0.12em] text-accent">
          {group.title} <span className="font-normal normal-case tracking-normal text-muted">· {group.subtitle}</span>
        </p>
        <div role="radiogroup" aria-label={group.title} className="flex flex-col gap-1.5">
          {group.options.map((option) => {
            const chosen = choices[group.key] === option.value;
            return (
              <button
                key={option.value}
                type="button"
                role="radio"
                aria-checked={chosen}
                onClick={() => onChoose({ ...choices, [group.key]: option.value })}
                className={cn(
                  'flex items-center justify-between gap-3 rounded-control border px-3 py-2.5 text-left transition-colors',
                  chosen ? 'border-accent bg-accent-soft' : 'border-line hover:border-accent/50',
                )}
              >
                <span>
                  <span className="block font-semibold">{option.label}</span>
                  <span className="block text-caption text-muted">{option.description}</span>
                </span>
                <Check size={16} className={cn('shrink-0 text-accent', !chosen && 'invisible')} aria-hidden />
              </button>
            );
          })}
        </div>
      </div>
      <div className="flex items-center justify-between">
        <div className="flex gap-1.5" aria-hidden>
          {GROUPS.map((g, i) => (
            <span key={g.key} className={cn('h-1.5 rounded-full transition-all', i === index ? 'w-4 bg-accent' : 'w-1.5 bg-line')} />
          ))}
        </div>
        <Button onClick={() => (last ? onSave() : setIndex(index + 1))}>{last ? 'Save' : 'Next'}</Button>
      </div>
    </aside>
  );
}
