/** The report panel's header: the template chip with its menu, the patient pill and the version toggle. */
import { useEffect, useRef, useState } from 'react';
import { ChevronDown } from 'lucide-react';
import { cn } from '../../../core/ui';
import { filterTemplateChoices, type TemplateChoice } from '../../../services/templates';
import type { FloaterVersion } from '../floaterState';

interface TemplateChipProps {
  studyName: string | null;
  templateName: string | null;
  templates: TemplateChoice[];
  currentTemplateId: number | null;
  enabled: boolean;
  onTemplateChange(templateId: number): void;
}

export function TemplateChip({ studyName, templateName, templates, currentTemplateId, enabled, onTemplateChange }: TemplateChipProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const wrapRef = useRef<HTMLDivElement | null>(null);
  const menuOpen = open && enabled;

  useEffect(() => {
    if (!menuOpen) return;
    const onPointerDown = (event: MouseEvent) => {
      if (wrapRef.current && event.target instanceof Node && wrapRef.current.contains(event.target)) return;
      setOpen(false);
      setSearch('');
    };
    document.addEventListener('mousedown', onPointerDown);
    return () => document.removeEventListener('mousedown', onPointerDown);
  }, [menuOpen]);

  const close = () => {
    setOpen(false);
    setSearch('');
  };
  const choose = (id: number) => {
    close();
    if (id !== currentTemplateId) onTemplateChange(id);
  };
  const shown = filterTemplateChoices(templates, search);
  const label = templateName ? `${studyName || 'Report'} · ${templateName}` : studyName || 'Report';

  return (
    <div ref={wrapRef} className="relative min-w-0">
      <button
        type="button"
        className="qf-template-chip"
        title="Change template"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        disabled={!enabled}
        onClick={() => (menuOpen ? close() : setOpen(true))}
      >
        <span className="truncate">{label}</span>
        <ChevronDown size={14} aria-hidden="true" className="shrink-0" />
      </button>
      {menuOpen && (
        <div className="qf-template-menu" role="menu" aria-label="Templates">
          <input
            className="qf-input"
            type="search"
            autoFocus
            value={search}
            placeholder="Search templates..."
            aria-label="Search templates"
            onChange={(event) => setSearch(event.target.value)}
          />
          <div className="mt-1 overflow-y-auto">
            {shown.length === 0 ? (
              <p className="qf-empty">No templates found</p>
            ) : (
              shown.map((template) => {
                const current = template.id === currentTemplateId;
                return (
                  <button key={template.id} type="button" role="menuitem" className="qf-menu-item" onClick={() => choose(template.id)}>
                    <span className={cn('truncate', current && 'font-semibold')}>
                      {template.name}
                      {current ? ' (current)' : ''}
                    </span>
                    {template.modality ? <span className="shrink-0 text-caption text-muted">{template.modality}</span> : null}
                  </button>
                );
              })
            )}
          </div>
        </div>
      )}
    </div>
  );
}

/** "45Y/Male", "45Y", "Male", or nothing. */
export function patientLabel(age: number | null, gender: string | null): string {
  return [age !== null && age !== undefined ? `${age}Y` : '', gender ?? ''].filter((part) => part !== '').join('/');
}

interface VersionToggleProps {
  versions: FloaterVersion[];
  viewedVersionId: number | null;
  disabled: boolean;
  onSelect(versionId: number): void;
}

export function VersionToggle({ versions, viewedVersionId, disabled, onSelect }: VersionToggleProps) {
  const rowRef = useRef<HTMLDivElement | null>(null);
  const sorted = [...versions].sort((a, b) => a.version_number - b.version_number);
  const latestId = sorted.length > 0 ? sorted[sorted.length - 1].version_id : null;
  const highlighted = viewedVersionId ?? latestId;
  const listKey = sorted.map((version) => version.version_id).join(',');

  useEffect(() => {
    const row = rowRef.current;
    const button = row?.querySelector<HTMLElement>('[aria-pressed="true"]');
    if (!row || !button || typeof row.scrollTo !== 'function') return;
    row.scrollTo({ left: button.offsetLeft - (row.clientWidth - button.offsetWidth) / 2, behavior: 'smooth' });
  }, [highlighted, listKey]);

  if (sorted.length <= 1) return null;
  return (
    <div ref={rowRef} className="qf-version-toggle" role="group" aria-label="Versions">
      {sorted.map((version) => (
        <button
          key={version.version_id}
          type="button"
          aria-pressed={version.version_id === highlighted}
          disabled={disabled}
          className="qf-version-button"
          onClick={() => onSelect(version.version_id)}
        >
          v{version.version_number}
        </button>
      ))}
    </div>
  );
}
