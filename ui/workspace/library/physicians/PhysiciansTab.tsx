/** The "Referring Physicians" tab: the current page of physicians, searchable, with the drawer. */
import { useEffect, useState } from 'react';
import { Plus, SearchX, Stethoscope } from 'lucide-react';
import { useShallow } from 'zustand/react/shallow';
import { useDialog } from '../../../core/app/DialogProvider';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { PhysicianListItem } from '../../../core/records/types';
import { Button, TooltipProvider, cn } from '../../../core/ui';
import { usePhysiciansStore } from '../../../services/physicians';
import { EmptyState } from '../common/EmptyState';
import { Pager } from '../common/Pager';
import { ErrorBox } from '../macros/MacrosTab';
import { errorText } from '../macros/errorText';
import { PhysicianCard } from './PhysicianCard';
import { PhysicianDrawer, type PhysicianDrawerMode } from './PhysicianDrawer';
import { filterPhysicians } from './physicianListing';
import { SearchBox } from '../common/SearchBox';

interface DrawerState {
  open: boolean;
  mode: PhysicianDrawerMode;
  session: number;
}

export function PhysiciansTab() {
  const store = usePhysiciansStore(
    useShallow((s) => ({
      physicians: s.physicians,
      pagination: s.pagination,
      currentPage: s.currentPage,
      isLoading: s.isLoading,
      error: s.error,
      fetchPhysicians: s.fetchPhysicians,
      getPhysicianById: s.getPhysicianById,
      deletePhysician: s.deletePhysician,
      setPage: s.setPage,
    })),
  );
  const dialogs = useDialog();
  const notify = useNotification();
  const [term, setTerm] = useState('');
  const [drawer, setDrawer] = useState<DrawerState>({ open: false, mode: { kind: 'create' }, session: 0 });
  const [opening, setOpening] = useState<number | null>(null);
  const { fetchPhysicians } = store;

  useEffect(() => {
    void fetchPhysicians();
  }, [fetchPhysicians]);

  const openDrawer = (mode: PhysicianDrawerMode) => setDrawer((current) => ({ open: true, mode, session: current.session + 1 }));

  const openPhysician = async (physician: PhysicianListItem) => {
    if (opening !== null) return;
    setOpening(physician.id);
    try {
      openDrawer({ kind: 'edit', physician: await store.getPhysicianById(physician.id) });
    } catch (error) {
      notify.showError(errorText(error, 'Failed to load physician'));
    } finally {
      setOpening(null);
    }
  };

  const remove = async (physician: PhysicianListItem) => {
    const confirmed = await dialogs.showConfirm({
      title: 'Delete Physician',
      message: `Are you sure you want to delete "${physician.name}"? This action cannot be undone.`,
      confirmText: 'Delete',
      cancelText: 'Cancel',
      variant: 'warning',
    });
    if (!confirmed) return;
    try {
      await store.deletePhysician(physician.id);
      notify.showSuccess('Physician deleted successfully');
    } catch (error) {
      console.error('Failed to delete physician:', error);
      notify.showError(errorText(error, 'Failed to delete physician'));
    }
  };

  const shown = filterPhysicians(store.physicians, term);
  const searching = term.trim() !== '';
  const { total, total_pages: totalPages } = store.pagination;

  let body;
  if (store.error) body = <ErrorBox title="Error Loading Physicians" message={store.error} />;
  else if (store.isLoading && store.physicians.length === 0)
    body = (
      <div aria-busy="true" aria-label="Loading physicians" className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
        {Array.from({ length: 6 }, (_, i) => (
          <div key={i} className="h-32 animate-pulse rounded-card border border-line bg-surface" />
        ))}
      </div>
    );
  else if (shown.length === 0 && searching) body = <EmptyState icon={SearchX} title={`No physicians match "${term}"`} />;
  else if (shown.length === 0)
    body = (
      <EmptyState
        icon={Stethoscope}
        title="No referring physicians"
        text="Add your first referring physician to get started."
        action={
          <Button onClick={() => openDrawer({ kind: 'create' })}>
            <Plus size={16} />
            Add Physician
          </Button>
        }
      />
    );
  else
    body = (
      <div className={cn('grid gap-4 sm:grid-cols-2 xl:grid-cols-3', store.isLoading && 'opacity-70')}>
        {shown.map((physician) => (
          <div key={physician.id} className={cn(opening === physician.id && 'animate-pulse')}>
            <PhysicianCard physician={physician} onOpen={() => void openPhysician(physician)} onDelete={() => void remove(physician)} />
          </div>
        ))}
      </div>
    );

  return (
    <TooltipProvider delayDuration={300}>
      <section aria-labelledby="physicians-heading" className="flex flex-col gap-4">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <div>
            <h2 id="physicians-heading" className="text-title font-semibold">
              Referring Physicians
            </h2>
            <p className="text-body text-muted">The preferences of the doctors who refer studies, in general and per study.</p>
          </div>
          <Button onClick={() => openDrawer({ kind: 'create' })}>
            <Plus size={16} />
            Add Physician
          </Button>
        </header>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <SearchBox label="Search physicians" placeholder="Search physicians..." value={term} onChange={setTerm} />
          {!store.error && !(store.isLoading && store.physicians.length === 0) && (
            <span className="text-caption text-muted">{`${shown.length} of ${total} physicians`}</span>
          )}
        </div>
        {body}
        {!store.error && totalPages > 1 && (
          <Pager
            page={store.currentPage}
            totalPages={totalPages}
            summary={`Page ${store.currentPage} of ${totalPages} (${total} total)`}
            onPage={(page) => void store.setPage(page)}
            disabled={store.isLoading}
          />
        )}
      </section>
      <PhysicianDrawer
        key={drawer.session}
        open={drawer.open}
        mode={drawer.mode}
        onClose={() => setDrawer((current) => ({ ...current, open: false }))}
      />
    </TooltipProvider>
  );
}
