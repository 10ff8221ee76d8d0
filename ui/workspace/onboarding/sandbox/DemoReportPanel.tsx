/** The demonstration report: template chip, Report and Dictation tabs, editable sections. */
import { DropdownMenu } from 'radix-ui';
import { Check, ChevronDown, FileText, Flag, Mic, SkipForward } from 'lucide-react';
import type { RefObject } from 'react';
import { Button, cn } from '../../../core/ui';
import type { DemoReport } from '../journey/demoReport';
import { REPORT_TEMPLATE_CHOICES, type ReportTemplateChoice } from '../journey/sampleCases';
import { Editable } from './Editable';

export type ReportTab = 'report' | 'dictation';

export interface DemoReportPanelProps {
  report: DemoReport;
  template: ReportTemplateChoice | { name: string; sub: string };
  onTemplate(choice: ReportTemplateChoice): void;
  tab: ReportTab;
  onTab(tab: ReportTab): void;
  dictation: string;
  edits: Record<string, string>;
  onEdit(key: string, text: string): void;
  onDictateMore(): void;
  bodyRef: RefObject<HTMLDivElement | null>;
}

function SectionTitle({ children }: { children: string }) {
  return <h3 className="mb-1.5 text-caption font-bold uppercase tracking-[0.12em] text-accent">{children}</h3>;
}

export function DemoReportPanel({ bodyRef, ...props }: DemoReportPanelProps) {
  const { report, edits, onEdit, tab } = props;
  const text = (key: string, fallback: string) => edits[key] ?? fallback;
  return (
    <div className="qf-rise flex max-h-full min-h-0 w-full max-w-2xl flex-col overflow-hidden rounded-card border border-line bg-surface shadow-card" data-testid="demo-report">
      <div className="flex items-center justify-between gap-3 border-b border-line px-4 py-3">
        <DropdownMenu.Root>
          <DropdownMenu.Trigger
            data-coach="chip"
            className="flex h-8 items-center gap-2 rounded-full border border-line bg-surface-2 pl-3 pr-2 text-caption font-semibold hover:border-accent/60 focus-visible:outline-2 focus-visible:outline-ring"
          >
            <FileText size={14} className="text-accent" aria-hidden />
            {props.template.name} · {props.template.sub}
            <ChevronDown size={14} className="text-muted" aria-hidden />
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content align="start" sideOffset={6} className="z-50 min-w-64 rounded-card border border-line bg-surface p-1 text-fg shadow-card">
              <DropdownMenu.Label className="px-3 py-2 text-caption font-semibold uppercase tracking-[0.12em] text-muted">Report template</DropdownMenu.Label>
              {REPORT_TEMPLATE_CHOICES.map((choice) => {
                const chosen = choice.name === props.template.name && choice.sub === props.template.sub;
                return (
                  <DropdownMenu.Item
                    key={choice.id}
                    onSelect={() => props.onTemplate(choice)}
                    className="flex cursor-pointer items-center justify-between gap-4 rounded-control px-3 py-2 text-body outline-none data-[highlighted]:bg-surface-2"
                  >
                    <span>
                      {choice.name} <span className="text-muted">· {choice.sub}</span>
                    </span>
                    {chosen && <Check size={14} className="text-accent" aria-hidden />}
                  </DropdownMenu.Item>
                );
              })}
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
        <div role="tablist" aria-label="Report view" className="flex rounded-full bg-surface-2 p-0.5">
          {(['report', 'dictation'] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={tab === value}
              onClick={() => props.onTab(value)}
              className={cn('h-7 rounded-full px-3 text-caption font-semibold transition-colors', tab === value ? 'bg-surface text-fg shadow-sm' : 'text-muted hover:text-fg')}
            >
              {value === 'report' ? 'Report' : 'Dictation'}
            </button>
          ))}
        </div>
      </div>
      <div ref={bodyRef} className="min-h-0 flex-1 overflow-y-auto px-6 py-5" data-coach-body>
        {tab === 'report' ? (
          <div className="flex flex-col gap-5 text-[0.9375rem] leading-relaxed">
            <p className="-mt-1 text-caption text-muted">click any line to edit</p>
            <section>
              <SectionTitle>Clinical History</SectionTitle>
              <Editable label="Clinical History" value={text('history', report.history)} onCommit={(t) => onEdit('history', t)} />
            </section>
            <section>
              <SectionTitle>Protocol</SectionTitle>
              <Editable label="Protocol" value={text('protocol', report.protocol)} onCommit={(t) => onEdit('protocol', t)} />
            </section>
            <section>
              <SectionTitle>{report.findingsHeader}</SectionTitle>
              <ul className="flex flex-col gap-2">
                {report.findings.map((finding) => (
                  <li key={finding.key} className={cn('flex flex-col gap-2', finding.flag && 'lg:flex-row lg:items-start')}>
                    <p className="min-w-0 flex-1">
                      <span className="font-semibold">{finding.anatomy}: </span>
                      <Editable label={finding.anatomy} value={text(finding.key, finding.text)} onCommit={(t) => onEdit(finding.key, t)} />
                    </p>
                    {finding.flag && (
                      <aside data-coach="flag" className="rounded-control border border-warning/50 bg-warning-soft px-3 py-2 text-caption lg:w-56">
                        <p className="flex items-center gap-1.5 font-semibold text-warning">
                          <Flag size={12} aria-hidden /> {finding.flag.label}
                        </p>
                        <p className="mt-0.5 text-fg">
                          <span className="font-semibold">{finding.flag.anatomy}: </span>
                          {finding.flag.text}
                        </p>
                      </aside>
                    )}
                  </li>
                ))}
              </ul>
            </section>
            <section data-coach="impression">
              <SectionTitle>Impression</SectionTitle>
              <Editable label="Impression" value={text('impression', report.impression)} onCommit={(t) => onEdit('impression', t)} className="font-medium" />
            </section>
            {report.advice !== null && (
              <section>
                <SectionTitle>Advice</SectionTitle>
                <Editable label="Advice" value={text('advice', report.advice)} onCommit={(t) => onEdit('advice', t)} />
              </section>
            )}
          </div>
        ) : (
          <div data-coach="dictation" className="flex flex-col gap-3">
            <p className="text-caption font-semibold uppercase tracking-[0.12em] text-muted">Source dictation · what you said</p>
            <Editable label="Dictation" value={text('dictation', props.dictation)} onCommit={(t) => onEdit('dictation', t)} className="block text-[1.0625rem] leading-relaxed" />
            <p className="text-caption text-muted">Edit freely — click anywhere and type.</p>
          </div>
        )}
      </div>
      <div className="flex items-center justify-end gap-2 border-t border-line px-4 py-3">
        <Button variant="secondary" size="sm" data-coach="dictate-more" onClick={props.onDictateMore}>
          <Mic size={14} aria-hidden /> Dictate more
        </Button>
        <Button variant="secondary" size="sm" disabled>
          <SkipForward size={14} aria-hidden /> Next case
        </Button>
      </div>
    </div>
  );
}
