/** The "Version History" side sheet: the newest versions with view and restore. */
import { formatDateTime } from '../../../core/records/time';
import { Button } from '../../../core/ui';
import type { VersionEntry } from './detailModel';
import { VERSION_LIMIT } from './reportDetailController';

export interface VersionSheetProps {
  versions: VersionEntry[];
  currentVersion: number | null;
  viewedVersionId: number | null;
  saving: boolean;
  onView(id: number): void;
  onRestore(id: number): void;
}

export function VersionSheet({ versions, currentVersion, viewedVersionId, saving, onView, onRestore }: VersionSheetProps) {
  return (
    <ul className="flex flex-col gap-2" aria-label="Versions">
      {versions.slice(0, VERSION_LIMIT).map((version) => {
        const current = version.version_number === currentVersion;
        const viewed = version.id === viewedVersionId;
        return (
          <li key={version.id} className="rounded-card border border-line p-3" aria-label={`Version ${version.version_number}`}>
            <div className="flex items-center gap-2">
              <span className="font-medium text-fg">Version {version.version_number}</span>
              {current && <span className="rounded bg-accent-soft px-1.5 text-caption text-accent">Current</span>}
              {viewed && <span className="rounded bg-warning-soft px-1.5 text-caption text-warning">Viewing</span>}
            </div>
            <div className="mt-1 text-caption text-muted">
              {version.created_at ? formatDateTime(version.created_at) : 'N/A'} · {version.word_count} words
            </div>
            <div className="mt-2 flex gap-2">
              {current && viewedVersionId === null ? (
                <span className="text-caption text-muted">Editing</span>
              ) : (
                <Button size="sm" variant="secondary" disabled={saving || viewed} onClick={() => onView(version.id)}>
                  View
                </Button>
              )}
              {!current && (
                <Button size="sm" variant="secondary" disabled={saving} onClick={() => onRestore(version.id)}>
                  Restore
                </Button>
              )}
            </div>
          </li>
        );
      })}
    </ul>
  );
}
