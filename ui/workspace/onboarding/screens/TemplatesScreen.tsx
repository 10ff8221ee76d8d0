/** The templates: the inbuilt ones with a preview, or the user's own through the dialog. */
import { useState } from 'react';
import { ArrowRight, FileText, Plus } from 'lucide-react';
import { Button, cn } from '../../../core/ui';
import { AddTemplatesDialog } from '../../library/addTemplates/AddTemplatesDialog';
import { previewFor, templatesFor } from '../journey/templatePreviews';
import type { ScreenProps } from '../useJourney';

export function TemplatesScreen({ ctx, next }: ScreenProps) {
  const names = templatesFor(ctx.spec);
  const [selected, setSelected] = useState(names[0]);
  const [adding, setAdding] = useState(false);
  const preview = previewFor(selected);
  return (
    <div className="mx-auto flex min-h-0 w-full max-w-5xl flex-1 flex-col gap-6 px-6 py-4">
      <div className="qf-rise">
        <h1 className="text-display font-semibold tracking-tight">Your templates, your way.</h1>
        <p className="mt-1 text-muted">
          We have <b className="text-fg">500+ inbuilt general templates</b> for you
        </p>
      </div>
      <div className="qf-rise grid min-h-0 flex-1 grid-cols-[16rem_1fr] gap-5">
        <ul className="flex min-h-0 flex-col gap-1 overflow-y-auto rounded-card border border-line bg-surface p-2 shadow-card" aria-label="Templates">
          {names.map((name) => (
            <li key={name}>
              <button
                type="button"
                aria-current={name === selected}
                onClick={() => setSelected(name)}
                className={cn(
                  'flex w-full items-center gap-2.5 rounded-control px-3 py-2 text-left transition-colors',
                  name === selected ? 'bg-accent-soft font-semibold text-fg' : 'text-muted hover:bg-surface-2 hover:text-fg',
                )}
              >
                <FileText size={15} className={name === selected ? 'text-accent' : ''} aria-hidden />
                {name}
              </button>
            </li>
          ))}
          <li className="px-3 py-2 text-caption font-semibold text-muted" aria-disabled>
            +500 more
          </li>
        </ul>
        <article className="min-h-0 overflow-y-auto rounded-card border border-line bg-surface px-7 py-6 shadow-card" aria-label="Template preview" data-testid="template-preview">
          <h2 className="text-title font-semibold tracking-tight">{preview.name}</h2>
          <dl className="mt-4 flex flex-col gap-4 leading-relaxed">
            <div>
              <dt className="text-caption font-bold uppercase tracking-[0.12em] text-accent">Clinical Indication</dt>
              <dd className="mt-1">{preview.indication}</dd>
            </div>
            <div>
              <dt className="text-caption font-bold uppercase tracking-[0.12em] text-accent">Technique</dt>
              <dd className="mt-1">{preview.technique}</dd>
            </div>
            <div>
              <dt className="text-caption font-bold uppercase tracking-[0.12em] text-accent">Findings</dt>
              <dd className="mt-1 flex flex-col gap-1">
                {preview.findings.map((finding) => (
                  <p key={finding.part}>
                    <span className="font-semibold">{finding.part}. </span>
                    {finding.text}
                  </p>
                ))}
              </dd>
            </div>
            <div>
              <dt className="text-caption font-bold uppercase tracking-[0.12em] text-accent">Impression</dt>
              <dd className="mt-1 font-medium">{preview.impression}</dd>
            </div>
          </dl>
        </article>
      </div>
      <div className="flex items-center justify-end gap-3">
        <Button variant="secondary" size="lg" onClick={() => setAdding(true)}>
          <Plus size={16} aria-hidden />
          Add your templates
        </Button>
        <Button size="lg" onClick={next}>
          Use these for now
          <ArrowRight size={16} aria-hidden />
        </Button>
      </div>
      <AddTemplatesDialog open={adding} onClose={() => setAdding(false)} onAdded={next} />
    </div>
  );
}
