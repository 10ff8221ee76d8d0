/** One report in the archive's table and its cells. */
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { Check, Copy, Trash2 } from 'lucide-react';
import { Tooltip, cn } from '../../../core/ui';
import type { ArchiveRow } from '../archiveRow';
import { capitalize, modalityLabel, patientText, rowReportId, statusTone, updatedText, type Tone } from './archiveRows';
import { writeTextToClipboard } from './clipboardText';
import { TagsCell } from './TagsCell';

export const COPIED_MS = 2000;

const STATUS_CLASS: Record<Tone, string> = {
  green: 'bg-success/15 text-success',
  amber: 'bg-warning-soft text-warning',
  grey: 'bg-surface-2 text-muted',
  red: 'bg-danger-soft text-danger',
};

function ReportIdCell({ id }: { id: number | null }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  if (id === null) return <span className="text-muted">N/A</span>;

  const copy = async (event: MouseEvent) => {
    event.stopPropagation();
    try {
      await writeTextToClipboard(String(id));
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch (error) {
      console.error('Failed to copy Report ID:', error);
    }
  };

  return (
    <span className="flex items-center gap-1">
      <span className="font-mono text-caption">{id}</span>
      <Tooltip content="Copy ID">
        <button
          type="button"
          aria-label="Copy ID"
          onClick={(event) => void copy(event)}
          className={cn(
            'inline-flex h-6 w-6 items-center justify-center rounded-md text-muted hover:bg-surface-2 hover:text-fg',
            'opacity-0 focus-visible:opacity-100 group-hover:opacity-100',
            copied && 'text-success opacity-100',
          )}
        >
          {copied ? <Check size={14} aria-label="Copied" /> : <Copy size={14} />}
        </button>
      </Tooltip>
    </span>
  );
}

function StudyNameCell({ name }: { name: string }) {
  const ref = useRef<HTMLSpanElement>(null);
  const [truncated, setTruncated] = useState(false);
  useLayoutEffect(() => {
    const check = () => {
      const el = ref.current;
      if (el) setTruncated(el.scrollWidth > el.clientWidth);
    };
    check();
    window.addEventListener('resize', check);
    return () => window.removeEventListener('resize', check);
  }, [name]);

  const text = (
    <span ref={ref} className="block truncate font-medium">
      {name}
    </span>
  );
  return truncated ? (
    <Tooltip content={name} side="top">
      {text}
    </Tooltip>
  ) : (
    text
  );
}

export function ArchiveTableRow({ row, onOpen, onDelete }: { row: ArchiveRow; onOpen(row: ArchiveRow): void; onDelete(row: ArchiveRow): void }) {
  const name = row.study_name || row.title || '';
  return (
    <tr
      tabIndex={0}
      onClick={() => onOpen(row)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && event.target === event.currentTarget) onOpen(row);
      }}
      className="group h-16 cursor-pointer border-b border-line transition-colors hover:bg-surface-2 focus-visible:outline-2 focus-visible:outline-ring"
    >
      <td className="px-3">
        <ReportIdCell id={rowReportId(row)} />
      </td>
      <td className="px-3">
        <StudyNameCell name={name} />
      </td>
      <td className="px-3 text-muted">{patientText(row)}</td>
      <td className="px-3">{modalityLabel(row)}</td>
      <td className="px-3">
        <span className={cn('inline-flex rounded-full px-2 py-0.5 text-caption font-medium', STATUS_CLASS[statusTone(row.status)])}>
          {capitalize(row.status)}
        </span>
      </td>
      <td className="px-3">
        <TagsCell tags={row.diagnostic_tags} />
      </td>
      <td className="px-3 text-right text-muted">{updatedText(row.updated_at)}</td>
      <td className="px-1">
        <Tooltip content="Delete report">
          <button
            type="button"
            aria-label="Delete report"
            onClick={(event) => {
              event.stopPropagation();
              onDelete(row);
            }}
            className="inline-flex h-8 w-8 items-center justify-center rounded-md text-muted opacity-0 hover:bg-danger-soft hover:text-danger focus-visible:opacity-100 group-hover:opacity-100"
          >
            <Trash2 size={16} />
          </button>
        </Tooltip>
      </td>
    </tr>
  );
}
