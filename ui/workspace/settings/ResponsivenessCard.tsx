/**
 * How quickly dictation responds on this computer: the median and 95th percentile of each measured
 * step over the last dictations, the last cold and warm start, and a plain line for what is slow.
 * The figures live in this computer's browser storage only; "Clear" forgets them.
 */
import { AlertTriangle, CheckCircle2, Gauge, Trash2 } from 'lucide-react';
import { formatRelativeTime } from '../../core/records/time';
import { Button } from '../../core/ui';
import { LATENCY_LOG_LIMIT, formatDuration, useLatencySummary, type FigureSummary, type StartSummary } from '../../dictation/latency';
import { SettingsCard } from './SettingsParts';

function basis(count: number): string {
  const kept = 'Timings stay on this computer.';
  if (count === 0) return kept;
  if (count === 1) return `Based on 1 dictation. ${kept}`;
  return `Based on the last ${count} dictations (up to ${LATENCY_LOG_LIMIT} are kept). ${kept}`;
}

const value = (ms: number | null) => (ms === null ? '—' : formatDuration(ms));

function FigureRow({ figure }: { figure: FigureSummary }) {
  return (
    <tr className="border-t border-line">
      <th scope="row" className="py-2.5 pr-4 text-left font-normal">
        <span className="block text-body text-fg">{figure.name}</span>
        <span className="block font-mono text-caption text-muted">{figure.label}</span>
      </th>
      <td className="py-2.5 pr-4 text-right tabular-nums text-fg">{value(figure.median)}</td>
      <td className="py-2.5 pr-4 text-right tabular-nums text-fg">{value(figure.p95)}</td>
      <td className="py-2.5 text-right tabular-nums text-muted">{figure.count}</td>
    </tr>
  );
}

function StartTile({ title, start, hint }: { title: string; start: StartSummary | null; hint: string }) {
  const parts: string[] = [];
  if (start?.socketOpen != null) parts.push(`connected in ${formatDuration(start.socketOpen)}`);
  if (start?.firstInterim != null) parts.push(`first words after ${formatDuration(start.firstInterim)}`);
  const text = parts.length > 0 ? parts.join(', ') : 'no timings measured';
  return (
    <section aria-label={title} className="rounded-control border border-line bg-surface-2/60 p-4">
      <p className="text-caption font-semibold uppercase tracking-wide text-muted">{title}</p>
      {start ? (
        <>
          <p className="mt-1 text-body text-fg">{text.charAt(0).toUpperCase() + text.slice(1)}</p>
          <p className="mt-0.5 text-caption text-muted">{formatRelativeTime(new Date(start.at).toISOString())}</p>
        </>
      ) : (
        <>
          <p className="mt-1 text-body text-fg">None yet</p>
          <p className="mt-0.5 text-caption text-muted">{hint}</p>
        </>
      )}
    </section>
  );
}

export function ResponsivenessCard() {
  const { summary, clear } = useLatencySummary();
  // The Option-key step is shown once it was measured; a radiologist who starts with the mouse never has it.
  const rows = summary.figures.filter((figure) => figure.key !== 'hotKey' || figure.count > 0);

  return (
    <SettingsCard title="Responsiveness" description="How quickly dictation responds on this computer" icon={Gauge}>
      {summary.count === 0 ? (
        <div className="rounded-control border border-dashed border-line bg-surface-2/60 p-6 text-center">
          <p className="text-body font-semibold text-fg">No dictations measured yet</p>
          <p className="mt-1 text-caption text-muted">Dictate in the floating panel and the timings of each step appear here.</p>
        </div>
      ) : (
        <div className="flex flex-col gap-4">
          {summary.slowLines.length > 0 ? (
            <ul aria-label="Slow steps" className="flex flex-col gap-2">
              {summary.slowLines.map((line) => (
                <li key={line} className="flex items-start gap-2 rounded-control border border-warning/30 bg-warning-soft px-4 py-3 text-body text-fg">
                  <AlertTriangle size={18} aria-hidden className="mt-px shrink-0 text-warning" />
                  <span>{line}</span>
                </li>
              ))}
            </ul>
          ) : (
            <p className="flex items-center gap-2 rounded-control border border-success/30 bg-success/10 px-4 py-3 text-body text-success">
              <CheckCircle2 size={18} aria-hidden className="shrink-0" />
              Dictation is responding normally
            </p>
          )}

          <table className="w-full border-collapse text-body">
            <thead>
              <tr className="text-caption text-muted">
                <th scope="col" className="pb-2 pr-4 text-left font-medium">Step</th>
                <th scope="col" className="pb-2 pr-4 text-right font-medium">Median</th>
                <th scope="col" className="pb-2 pr-4 text-right font-medium">95th percentile</th>
                <th scope="col" className="pb-2 text-right font-medium">Dictations</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((figure) => (
                <FigureRow key={figure.key} figure={figure} />
              ))}
            </tbody>
          </table>

          <div className="grid gap-3 sm:grid-cols-2">
            <StartTile title="Last cold start" start={summary.lastCold} hint="A start that opens a new connection" />
            <StartTile title="Last warm start" start={summary.lastWarm} hint="A start that resumes an open connection" />
          </div>
        </div>
      )}

      <div className="mt-4 flex flex-wrap items-center justify-between gap-3 border-t border-line pt-4">
        <p className="text-caption text-muted">{basis(summary.count)}</p>
        <Button variant="secondary" size="sm" onClick={clear} disabled={summary.count === 0}>
          <Trash2 size={14} aria-hidden />
          Clear
        </Button>
      </div>
    </SettingsCard>
  );
}
