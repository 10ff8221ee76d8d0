/** One saved review in full: what was pasted, said and produced, and how it compares with what was submitted. */
import { ArrowLeft } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { insightsService, type ReviewComparison, type ReviewDetail } from '../../services/insights';
import { Button, Tabs, cn } from '../../core/ui';
import { MISSING, formatCount, formatIst, formatNumber, similarityTone, tierLabel, verdictLabel } from './insightsFormat';
import { InsightsDialog } from './InsightsDialog';
import { Empty, Failure, Loading, TONE_TEXT } from './parts';
import { useLoad, type Load } from './useLoad';

export const COMPARISON_TAB = 'comparison';

function Box({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="rounded-card border border-line bg-surface-2/40 p-4">
      <h4 className="mb-2 text-caption font-semibold uppercase tracking-wide text-muted">{title}</h4>
      <div className="text-body">{children}</div>
    </section>
  );
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex gap-2">
      <span className="shrink-0 text-muted">{label}</span>
      <span className="min-w-0 break-words">{children}</span>
    </div>
  );
}

function Pre({ text }: { text: string }) {
  if (!text) return <Empty>Empty</Empty>;
  return <pre className="max-h-[50vh] overflow-auto whitespace-pre-wrap rounded-control bg-surface-2 p-4 font-mono text-caption leading-relaxed">{text}</pre>;
}

const json = (value: unknown) => JSON.stringify(value, null, 2);

function Sections({ review }: { review: ReviewDetail }) {
  if (review.edited_sections.length === 0) return <Empty>No sections</Empty>;
  const rejected = new Set(review.rejected_sections.map((name) => name.toLowerCase()));
  return (
    <ul className="flex flex-col gap-3">
      {review.edited_sections.map((section, index) => (
        <li key={`${section.name}-${index}`} className="rounded-control border border-line p-3">
          <div className="mb-1 flex items-center gap-2">
            <span className="font-semibold">{section.name}</span>
            {section.changed && <span className="rounded-full bg-accent-soft px-2 py-0.5 text-caption text-accent">changed</span>}
            {rejected.has(section.name.toLowerCase()) && <span className="rounded-full bg-danger-soft px-2 py-0.5 text-caption text-danger">rejected</span>}
          </div>
          {section.body ? <p className="whitespace-pre-wrap text-caption">{section.body}</p> : <p className="text-caption italic text-muted">empty</p>}
        </li>
      ))}
    </ul>
  );
}

function Iterations({ review }: { review: ReviewDetail }) {
  if (review.iterations.length === 0) return <Empty>No iterations recorded</Empty>;
  return (
    <ol className="flex flex-col gap-3">
      {review.iterations.map((it, i) => (
        <li key={i} className="rounded-control border border-line p-3 text-caption">
          <div className="flex flex-wrap gap-x-3 gap-y-1">
            <span className="font-semibold">{`Iteration ${it.index ?? i + 1}`}</span>
            <span className="text-muted">{formatIst(it.timestamp)}</span>
            <span className="text-muted">{[it.change_type, it.execution_path].filter(Boolean).join(' · ') || MISSING}</span>
          </div>
          {it.correction && <p className="mt-1">{`“${it.correction}”`}</p>}
          {it.rejected_section_names.length > 0 && <p className="mt-1 text-danger">{`Rejected: ${it.rejected_section_names.join(', ')}`}</p>}
        </li>
      ))}
    </ol>
  );
}

function Audit({ review }: { review: ReviewDetail }) {
  if (review.audit_events.length === 0) return <Empty>No audit events</Empty>;
  return (
    <ul className="flex flex-col gap-3">
      {review.audit_events.map((event, i) => (
        <li key={i} className="rounded-control border border-line p-3 text-caption">
          <div className="flex gap-3">
            <span className="font-semibold">{event.action}</span>
            <span className="text-muted">{formatIst(event.created_at)}</span>
          </div>
          <pre className="mt-2 overflow-auto rounded bg-surface-2 p-2 font-mono">{json(event.payload)}</pre>
        </li>
      ))}
    </ul>
  );
}

function Comparison({ load }: { load: Load<ReviewComparison> }) {
  if (load.status === 'loading') return <Loading message="Fetching the submitted report from Corvane…" />;
  if (load.status === 'error') return <Failure message={load.error} />;
  const c = load.data;
  const diff = c.char_diff;
  const sections = Object.entries(c.by_section);
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Box title="Overall similarity">
          <span className="text-title font-semibold">{c.similarity_overall === null ? MISSING : `${Math.round(c.similarity_overall * 100)}%`}</span>
          <span className="ml-2 text-caption text-muted">{verdictLabel(c.verdict)}</span>
        </Box>
        <Box title="Quorix chars">{formatCount(c.quorix_chars)}</Box>
        <Box title="Submitted chars">
          {formatCount(c.submitted_chars)}
          {diff !== null && (
            <span className={cn('ml-2 text-caption', diff > 0 ? 'text-emerald-500' : diff < 0 ? 'text-red-500' : 'text-muted')}>
              {`${diff > 0 ? '+' : ''}${diff}`}
            </span>
          )}
        </Box>
        <Box title="CH report">
          {c.ch_report_id ?? MISSING}
          {c.ch_order_id && <span className="ml-2 text-caption text-muted">{c.ch_order_id}</span>}
        </Box>
      </div>
      <section aria-label="Per-section similarity">
        <h4 className="mb-2 font-semibold">Per-section similarity</h4>
        <table className="w-full text-caption">
          <thead>
            <tr className="border-b border-line text-left text-muted">
              <th className="px-2 py-1">Section</th>
              <th className="px-2 py-1 text-right">Similarity</th>
              <th className="px-2 py-1 text-right">Quorix chars</th>
              <th className="px-2 py-1 text-right">Submitted chars</th>
              <th className="px-2 py-1 text-right">Δ chars</th>
            </tr>
          </thead>
          <tbody>
            {sections.map(([name, s]) => {
              const pct = s.similarity === null ? null : s.similarity * 100;
              return (
                <tr key={name} className="border-b border-line last:border-b-0">
                  <td className="px-2 py-1 font-medium">{name}</td>
                  <td className={cn('px-2 py-1 text-right font-medium', TONE_TEXT[similarityTone(pct)])}>{formatNumber(pct, 0, '%')}</td>
                  <td className="px-2 py-1 text-right">{formatCount(s.quorix_chars)}</td>
                  <td className="px-2 py-1 text-right">{formatCount(s.submitted_chars)}</td>
                  <td className="px-2 py-1 text-right">{s.char_diff === null ? MISSING : `${s.char_diff > 0 ? '+' : ''}${s.char_diff}`}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </section>
      <section aria-label="Side-by-side">
        <h4 className="mb-2 font-semibold">Side-by-side</h4>
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          <div>
            <p className="mb-1 text-caption text-muted">Quorix generated</p>
            <Pre text={c.quorix_full_text} />
          </div>
          <div>
            <p className="mb-1 text-caption text-muted">Submitted to Corvane</p>
            <Pre text={c.submitted_full_text} />
          </div>
        </div>
      </section>
    </div>
  );
}

function Body({ review }: { review: ReviewDetail }) {
  const [tab, setTab] = useState('edited');
  const [compareAsked, setCompareAsked] = useState(false);
  // The comparison is fetched the first time its tab opens and kept while the dialog is open.
  const comparison = useLoad(compareAsked ? review.id : null, () => insightsService.getReviewComparison(review.id), 'Failed to load comparison', true);
  const p = review.patient_info;
  const bridge = review.bridge;
  const items = [
    { value: 'edited', label: 'Edited report', content: <Pre text={review.edited_report} /> },
    { value: 'source', label: 'Source (pasted)', content: <Pre text={review.original_source_report} /> },
    { value: 'sections', label: `Sections (${review.edited_sections.length})`, content: <Sections review={review} /> },
    { value: 'iterations', label: `Iterations (${review.iterations.length})`, content: <Iterations review={review} /> },
    { value: 'audit', label: `Audit (${review.audit_events.length})`, content: <Audit review={review} /> },
  ];
  if (bridge) items.push({ value: COMPARISON_TAB, label: 'Submitted vs Quorix', content: <Comparison load={comparison} /> });

  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <Box title="Patient info">
          <Fact label="Age:">{p.age ?? MISSING}</Fact>
          <Fact label="Gender:">{p.gender ?? MISSING}</Fact>
          <Fact label="Modality:">{p.modality ?? MISSING}</Fact>
          <Fact label="Study:">{p.study_name ?? MISSING}</Fact>
          {p.history && <Fact label="History:">{p.history}</Fact>}
          {p.organs.length > 0 && <Fact label="Organs:">{p.organs.join(', ')}</Fact>}
        </Box>
        <Box title="Bridge to Corvane">
          {bridge ? (
            <>
              <Fact label="CH report:">{bridge.ch_report_id ?? MISSING}</Fact>
              <Fact label="Order:">{bridge.ch_order_id ?? MISSING}</Fact>
              <Fact label="Patient ID:">{bridge.patient_id_extracted ?? MISSING}</Fact>
              <Fact label="Match tier:">{tierLabel(bridge.tier)}</Fact>
            </>
          ) : (
            <p className="text-muted">Not bridged to ClickHouse</p>
          )}
        </Box>
        <Box title="Diagnosis tags">
          {review.diagnosis_tags.length === 0 ? (
            MISSING
          ) : (
            <div className="flex flex-wrap gap-1.5">
              {review.diagnosis_tags.map((tag) => (
                <span key={tag} className="rounded-full bg-surface-2 px-2 py-0.5 text-caption">
                  {tag}
                </span>
              ))}
            </div>
          )}
        </Box>
      </div>
      <Box title="QC dictation (what was said)">
        <p className="whitespace-pre-wrap">{review.edit_dictation ?? MISSING}</p>
      </Box>
      <Box title={`Critic issues (${review.critic_issues.length})`}>
        {review.critic_issues.length === 0 ? (
          <p className="text-muted">{MISSING}</p>
        ) : (
          <ul className="list-disc pl-5">
            {review.critic_issues.map((issue, i) => (
              <li key={i}>{typeof issue === 'string' ? issue : <code className="font-mono text-caption">{JSON.stringify(issue)}</code>}</li>
            ))}
          </ul>
        )}
      </Box>
      <Tabs
        label="Review"
        items={items}
        value={tab}
        onValueChange={(next) => {
          setTab(next);
          if (next === COMPARISON_TAB) setCompareAsked(true);
        }}
      />
    </div>
  );
}

export function ReviewDetailDialog({ id, onClose, onBack }: { id: string; onClose(): void; onBack?: () => void }) {
  const load = useLoad(id, () => insightsService.getReviewDetail(id));
  const review = load.status === 'ready' ? load.data : null;
  const title = `Review ${id.slice(0, 8)}…`;
  return (
    <InsightsDialog
      title={title}
      leading={
        onBack && (
          <Button variant="secondary" size="sm" onClick={onBack}>
            <ArrowLeft size={14} aria-hidden />
            Back to user
          </Button>
        )
      }
      onClose={onClose}
      head={
        review && (
          <span className="flex flex-wrap gap-x-2">
            <span>{review.qc_user_email ?? MISSING}</span>·<span>{formatIst(review.created_at)}</span>·
            <span>{[review.change_type, review.execution_path].filter(Boolean).join(' / ') || MISSING}</span>·
            <span className={review.critic_passed ? 'text-emerald-500' : 'text-red-500'}>{`Critic ${review.critic_passed ? 'pass' : 'fail'}`}</span>
            {review.escalated_to_full && (
              <>
                ·<span className="text-amber-500">Escalated</span>
              </>
            )}
          </span>
        )
      }
    >
      {load.status === 'loading' ? <Loading message="Loading review…" /> : load.status === 'error' ? <Failure message={load.error} /> : <Body review={load.data} />}
    </InsightsDialog>
  );
}
