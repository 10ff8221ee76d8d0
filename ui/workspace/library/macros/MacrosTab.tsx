/** The "Smart Macros" tab: the user's and the system macros, searchable, with the macro drawer. */
import { useState } from 'react';
import { AlertCircle, BookText, Plus, SearchX } from 'lucide-react';
import { useDialog } from '../../../core/app/DialogProvider';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { MacroListItem } from '../../../core/records/types';
import { Button, Tabs, TooltipProvider, cn } from '../../../core/ui';
import { useMacrosStore } from '../../../services/macros';
import { EmptyState } from '../common/EmptyState';
import { Pager } from '../common/Pager';
import { useDebouncedValue } from '../common/useDebouncedValue';
import { AssociatedStudiesDialog } from './AssociatedStudiesDialog';
import { MacroCard } from './MacroCard';
import { MacroDrawer, type MacroDrawerMode } from './MacroDrawer';
import { confirmMacroDelete } from './confirmMacroDelete';
import { errorText } from './errorText';
import { counterText } from './macroListing';
import { useMacroListing, type MacroTab } from './useMacroListing';
import { SearchBox } from '../common/SearchBox';

/** Search boxes act this long after the last keystroke. */
export const SEARCH_DELAY_MS = 300;

function CardSkeletons() {
  return (
    <div aria-busy="true" aria-label="Loading macros" className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
      {Array.from({ length: 6 }, (_, i) => (
        <div key={i} className="flex min-h-44 flex-col gap-3 rounded-card border border-line bg-surface p-4">
          <div className="h-4 w-1/2 animate-pulse rounded bg-surface-2" />
          <div className="h-3 w-full animate-pulse rounded bg-surface-2" />
          <div className="h-3 w-4/5 animate-pulse rounded bg-surface-2" />
          <div className="mt-auto h-3 w-1/3 animate-pulse rounded bg-surface-2" />
        </div>
      ))}
    </div>
  );
}

export function ErrorBox({ title, message }: { title: string; message: string }) {
  return (
    <div role="alert" className="flex items-start gap-3 rounded-card border border-danger/40 bg-danger-soft p-4 text-danger">
      <AlertCircle size={18} className="mt-0.5 shrink-0" />
      <div>
        <p className="font-semibold">{title}</p>
        <p className="mt-0.5 text-body">{message}</p>
      </div>
    </div>
  );
}

interface DrawerState {
  open: boolean;
  mode: MacroDrawerMode;
  /** Each opening gets a fresh form. */
  session: number;
}

export function MacrosTab() {
  const [tab, setTab] = useState<MacroTab>('mine');
  const [input, setInput] = useState('');
  const debounced = useDebouncedValue(input, SEARCH_DELAY_MS);
  // Clearing the box (or switching tabs) takes effect at once; typing waits for the pause.
  const term = input.trim() === '' ? '' : debounced;
  const listing = useMacroListing(tab, term);
  const deactivateMacro = useMacrosStore((s) => s.deactivateMacro);
  const dialogs = useDialog();
  const notify = useNotification();
  const [drawer, setDrawer] = useState<DrawerState>({ open: false, mode: { kind: 'create' }, session: 0 });
  const [studiesOf, setStudiesOf] = useState<MacroListItem | null>(null);
  const own = tab === 'mine';

  const openDrawer = (mode: MacroDrawerMode) => setDrawer((current) => ({ open: true, mode, session: current.session + 1 }));
  const closeDrawer = () => setDrawer((current) => ({ ...current, open: false }));

  const chooseTab = (next: string) => {
    setTab(next === 'system' ? 'system' : 'mine');
    setInput('');
  };

  const remove = async (macro: MacroListItem) => {
    if (!(await confirmMacroDelete(dialogs, macro.pathology))) return;
    // The card leaves the list at once and comes back if the server refuses.
    listing.hide(macro.id);
    try {
      await deactivateMacro(macro.id);
      notify.showSuccess('Macro deleted successfully');
    } catch (error) {
      listing.restore(macro.id);
      notify.showError(errorText(error, 'Failed to delete macro'));
    }
  };

  const searching = listing.searching;
  let body;
  if (listing.error) body = <ErrorBox title="Error Loading Macros" message={listing.error} />;
  else if (listing.loading && listing.items.length === 0) body = <CardSkeletons />;
  else if (listing.items.length === 0 && searching)
    body = <EmptyState icon={SearchX} title={`No macros match "${term}"`} />;
  else if (listing.items.length === 0 && own)
    body = (
      <EmptyState
        icon={BookText}
        title="No active macros"
        text="Create your first macro to get started."
        action={
          <Button onClick={() => openDrawer({ kind: 'create' })}>
            <Plus size={16} />
            Create Macro
          </Button>
        }
      />
    );
  else if (listing.items.length === 0) body = <EmptyState icon={BookText} title="No system macros available" />;
  else
    body = (
      <div className={cn('grid gap-4 sm:grid-cols-2 xl:grid-cols-3', listing.loading && 'opacity-70')}>
        {listing.items.map((macro) => (
          <MacroCard
            key={macro.id}
            macro={macro}
            own={own}
            onOpen={() => openDrawer(own ? { kind: 'edit', id: macro.id } : { kind: 'preview', id: macro.id })}
            onShowStudies={() => setStudiesOf(macro)}
            onDelete={own ? () => void remove(macro) : undefined}
          />
        ))}
      </div>
    );

  const content = (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <SearchBox label="Search macros" placeholder="Search macros..." value={input} onChange={setInput} />
        {!listing.error && !(listing.loading && listing.items.length === 0) && (
          <span className="text-caption text-muted">{counterText(searching, listing.items.length, listing.total)}</span>
        )}
      </div>
      {body}
      {!listing.error && listing.totalPages > 1 && (
        <Pager
          page={listing.page}
          totalPages={listing.totalPages}
          summary={`Page ${listing.page} of ${listing.totalPages} (${listing.total} total macros)`}
          onPage={listing.setPage}
          disabled={listing.loading}
        />
      )}
    </div>
  );

  return (
    <TooltipProvider delayDuration={300}>
      <section aria-labelledby="smart-macros-heading" className="flex flex-col gap-4">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <div>
            <h2 id="smart-macros-heading" className="text-title font-semibold">
              Smart Macros
            </h2>
            <p className="text-body text-muted">Standard wording the report writer uses when a finding names a pathology.</p>
          </div>
          {own && (
            <Button onClick={() => openDrawer({ kind: 'create' })}>
              <Plus size={16} />
              Create Macro
            </Button>
          )}
        </header>
        <Tabs
          label="Macro lists"
          value={tab}
          onValueChange={chooseTab}
          items={[
            { value: 'mine', label: 'My Macros', content: own ? content : null },
            { value: 'system', label: 'System Macros', content: own ? null : content },
          ]}
        />
      </section>
      <MacroDrawer
        key={drawer.session}
        open={drawer.open}
        mode={drawer.mode}
        onClose={closeDrawer}
        onSaved={() => searching && listing.refresh()}
      />
      <AssociatedStudiesDialog macro={studiesOf} onClose={() => setStudiesOf(null)} />
    </TooltipProvider>
  );
}
