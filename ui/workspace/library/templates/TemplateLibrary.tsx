/** The "Report Templates" tab: the user's and the system's templates, searchable, page by page. */
import { AlertCircle, FilePlus2, FileText, Plus, SearchX, Upload } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { useDialog } from '../../../core/app/DialogProvider';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { TemplateListItem } from '../../../core/records/types';
import { Button, Tabs, TooltipProvider, cn } from '../../../core/ui';
import { emitTemplatesUpdated, templateService } from '../../../services/templates';
import { AddTemplatesDialog } from '../addTemplates/AddTemplatesDialog';
import { EmptyState } from '../common/EmptyState';
import { Pager } from '../common/Pager';
import { useDebouncedValue } from '../common/useDebouncedValue';
import { TemplateCard } from './TemplateCard';
import { TemplateDrawer, type DrawerTarget } from './TemplateDrawer';
import { LOGIN_HINT, counterText, deleteQuestion, failureText, pagerSummary, suggestsLogin, type TemplateTab } from './templateLibrary';
import { useTemplateLibrary } from './useTemplateLibrary';
import { SearchBox } from '../common/SearchBox';

/** Search acts this long after the last keystroke. */
export const SEARCH_DELAY_MS = 300;

const SKELETON_CARDS = 6;

function LoadingGrid() {
  return (
    <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" aria-busy="true" aria-label="Loading templates">
      {Array.from({ length: SKELETON_CARDS }, (_, i) => (
        <div key={i} className="flex h-36 flex-col gap-3 rounded-card border border-line bg-surface p-4">
          <div className="h-4 w-2/3 animate-pulse rounded bg-surface-2" />
          <div className="h-3 w-1/3 animate-pulse rounded bg-surface-2" />
          <div className="mt-auto h-3 w-full animate-pulse rounded bg-surface-2" />
        </div>
      ))}
    </div>
  );
}

function ErrorBox({ message }: { message: string }) {
  return (
    <div role="alert" className="flex gap-3 rounded-card border border-danger/40 bg-danger-soft p-4 text-body">
      <AlertCircle size={18} className="mt-0.5 shrink-0 text-danger" aria-hidden="true" />
      <div>
        <p className="font-semibold text-danger">Error Loading Templates</p>
        <p className="mt-1 text-fg">{message}</p>
        {suggestsLogin(message) && <p className="mt-1 text-muted">{LOGIN_HINT}</p>}
      </div>
    </div>
  );
}

export function TemplateLibrary() {
  const [tab, setTab] = useState<TemplateTab>('mine');
  const [searchText, setSearchText] = useState('');
  // The tab is part of the settled value, so a term typed on one tab never searches the other.
  const settled = useDebouncedValue(`${tab}\u0000${searchText}`, SEARCH_DELAY_MS);
  const [settledTab, settledText] = settled.split('\u0000');
  const term = settledTab === tab ? settledText.trim() : '';
  // A new term starts at page 1: the page is kept together with the term it belongs to.
  const [paging, setPaging] = useState({ key: '', page: 1 });
  const pageKey = `${tab}\u0000${term}`;
  const page = paging.key === pageKey ? paging.page : 1;
  const list = useTemplateLibrary({ tab, page, term });

  const [drawer, setDrawer] = useState<DrawerTarget | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const dialogs = useDialog();
  const notify = useNotification();

  const searching = term !== '';
  const goTo = (next: number) => setPaging({ key: pageKey, page: next });

  const changeTab = (next: string) => {
    setTab(next as TemplateTab);
    setSearchText('');
    setPaging({ key: '', page: 1 });
  };

  const openings = useRef(0);
  const openDrawer = (target: DrawerTarget) => {
    openings.current += 1;
    setDrawer({ ...target, opening: openings.current });
    setDrawerOpen(true);
  };

  const remove = async (template: TemplateListItem) => {
    if (!(await dialogs.confirmDeleteTemplate(deleteQuestion(template.name)))) return;
    try {
      await templateService.deleteTemplate(template.id);
    } catch (error) {
      console.error('Delete API error:', error);
      notify.showError(`Failed to delete template: ${failureText(error, 'Unknown error')}`);
      return;
    }
    // The last card of the last page leaves an empty page behind: show the page before it.
    if (list.items.length === 1 && page > 1) {
      list.invalidate();
      goTo(page - 1);
    } else await list.reload();
    await emitTemplatesUpdated('TemplateList: Failed to emit templates-updated event:');
  };

  let body: ReactNode;
  if (list.error) body = <ErrorBox message={list.error} />;
  else if (list.loading && list.items.length === 0) body = <LoadingGrid />;
  else if (list.items.length === 0)
    body = searching ? (
      <EmptyState icon={SearchX} title={`No templates match "${term}"`} />
    ) : tab === 'mine' ? (
      <EmptyState
        icon={FileText}
        title="No templates found"
        action={
          <Button onClick={() => openDrawer({ mode: 'create' })}>
            <Plus size={16} aria-hidden="true" />
            Create Your First Template
          </Button>
        }
      />
    ) : (
      <EmptyState icon={FileText} title="No system templates available" />
    );
  else
    body = (
      <div className={cn('flex flex-col gap-4 transition-opacity', list.loading && 'opacity-60')}>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
          {list.items.map((template) => (
            <TemplateCard
              key={template.id}
              template={template}
              canDelete={tab === 'mine' && !template.is_system_template}
              onOpen={(t) => openDrawer({ mode: tab === 'mine' && !t.is_system_template ? 'edit' : 'preview', id: t.id })}
              onDelete={(t) => void remove(t)}
            />
          ))}
        </div>
        {list.totalPages > 1 && (
          <Pager
            page={page}
            totalPages={list.totalPages}
            summary={pagerSummary(page, list.totalPages, list.total)}
            onPage={goTo}
            disabled={list.loading}
          />
        )}
      </div>
    );

  const content = (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <SearchBox label="Search templates" placeholder="Search templates..." value={searchText} onChange={setSearchText} />
        {!list.error && (list.items.length > 0 || (searching && !list.loading)) && (
          <span className="text-caption text-muted" aria-live="polite">
            {counterText(searching, list.items.length, list.total)}
          </span>
        )}
      </div>
      {body}
    </div>
  );

  return (
    <TooltipProvider delayDuration={300}>
      <section className="flex flex-col gap-4" aria-labelledby="report-templates-heading">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <div>
            <h2 id="report-templates-heading" className="text-title font-semibold">
              Report Templates
            </h2>
            <p className="text-body text-muted">Section layouts the report writer follows for each study.</p>
          </div>
          <div className="flex gap-2">
            <Button variant="secondary" onClick={() => setAdding(true)}>
              <Upload size={16} aria-hidden="true" />
              Add your templates
            </Button>
            {tab === 'mine' && (
              <Button onClick={() => openDrawer({ mode: 'create' })}>
                <FilePlus2 size={16} aria-hidden="true" />
                Create Template
              </Button>
            )}
          </div>
        </header>
        <Tabs
          label="Template source"
          value={tab}
          onValueChange={changeTab}
          items={[
            { value: 'mine', label: 'My Templates', content: tab === 'mine' ? content : null },
            { value: 'system', label: 'System Templates', content: tab === 'system' ? content : null },
          ]}
        />
      </section>
      <TemplateDrawer
        open={drawerOpen}
        target={drawer}
        onClose={() => setDrawerOpen(false)}
        onSaved={() => {
          setDrawerOpen(false);
          void list.reload();
        }}
      />
      <AddTemplatesDialog
        open={adding}
        onClose={() => setAdding(false)}
        onAdded={() => {
          setAdding(false);
          if (tab === 'mine') void list.reload();
          else changeTab('mine');
        }}
      />
    </TooltipProvider>
  );
}
