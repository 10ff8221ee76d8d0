/** The main window's frame: sidebar with the role's navigation, top bar, content. */
import { Suspense, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { DropdownMenu } from 'radix-ui';
import {
  BarChart3,
  ChevronsLeft,
  ChevronsRight,
  ClipboardCheck,
  FileText,
  History,
  LayoutDashboard,
  Library,
  LogOut,
  Moon,
  Settings,
  Sun,
  type LucideIcon,
} from 'lucide-react';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { effectiveRole } from '../../core/app/navigation';
import { useAppStore } from '../../core/app/useAppStore';
import { IconButton, Logo, Spinner, Tooltip, TooltipProvider, cn } from '../../core/ui';
import { leaveGuard } from './leaveGuard';
import { initials, navItemsFor, topBarTitle, type NavItem } from './navigation';

const ICONS: Record<string, LucideIcon> = {
  dashboard: LayoutDashboard,
  library_templates: Library,
  reports: FileText,
  insights: BarChart3,
  qc_dashboard: LayoutDashboard,
  qc_review: ClipboardCheck,
  qc_history: History,
};

function SidebarButton({ icon: Icon, label, active, collapsed, onClick }: { icon: LucideIcon; label: string; active: boolean; collapsed: boolean; onClick(): void }) {
  const button = (
    <button
      type="button"
      onClick={onClick}
      aria-current={active ? 'page' : undefined}
      aria-label={collapsed ? label : undefined}
      className={cn(
        'flex h-10 w-full items-center gap-3 rounded-control px-3 text-body transition-colors',
        'focus-visible:outline-2 focus-visible:outline-ring',
        active ? 'bg-accent-soft font-medium text-accent' : 'text-muted hover:bg-surface-2 hover:text-fg',
        collapsed && 'justify-center px-0',
      )}
    >
      <Icon size={18} className="shrink-0" />
      {!collapsed && <span className="truncate">{label}</span>}
    </button>
  );
  return collapsed ? (
    <Tooltip content={label} side="right">
      {button}
    </Tooltip>
  ) : (
    button
  );
}

function UserMenu() {
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const setSection = useAppStore((s) => s.setCurrentSection);
  const navigate = useNavigate();
  const [leaving, setLeaving] = useState(false);
  const name = user?.name || 'User';

  const signOut = async () => {
    if (!(await leaveGuard.confirmLeave())) return;
    setLeaving(true);
    try {
      await logout();
    } catch (error) {
      console.error('Logout failed:', error);
    } finally {
      setLeaving(false);
    }
  };

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        aria-label="User menu"
        className="flex items-center gap-2 rounded-control px-2 py-1 hover:bg-surface-2 focus-visible:outline-2 focus-visible:outline-ring"
      >
        <span className="flex h-8 w-8 items-center justify-center rounded-full bg-accent text-caption font-semibold text-accent-fg">
          {initials(user?.name)}
        </span>
        <span className="max-w-40 truncate text-body font-medium">{name}</span>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={6} className="z-50 min-w-56 rounded-card border border-line bg-surface p-1 text-fg shadow-card">
          <div className="px-3 py-2">
            <p className="font-medium">{name}</p>
            <p className="truncate text-caption text-muted">{user?.email}</p>
          </div>
          <DropdownMenu.Separator className="my-1 h-px bg-line" />
          <DropdownMenu.Item
            onSelect={() => {
              void leaveGuard.confirmLeave().then((leave) => {
                if (!leave) return;
                if (effectiveRole(user) === 'qc_reviewer') void navigate('/qc-settings');
                else {
                  setSection('settings');
                  void navigate('/');
                }
              });
            }}
            className="flex h-9 cursor-default items-center gap-2 rounded-md px-3 outline-none data-[highlighted]:bg-surface-2"
          >
            <Settings size={16} /> Settings
          </DropdownMenu.Item>
          <DropdownMenu.Item
            onSelect={(event) => {
              event.preventDefault();
              void signOut();
            }}
            className="flex h-9 cursor-default items-center gap-2 rounded-md px-3 text-danger outline-none data-[highlighted]:bg-danger-soft"
          >
            <LogOut size={16} /> {leaving ? 'Logging out...' : 'Log out'}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export default function MainWindowShell({ children }: { children: ReactNode }) {
  const user = useAuthStore((s) => s.user);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const section = useAppStore((s) => s.currentSection);
  const setSection = useAppStore((s) => s.setCurrentSection);
  const theme = useAppStore((s) => s.theme);
  const setTheme = useAppStore((s) => s.setTheme);
  const collapsed = useAppStore((s) => s.sidebarCollapsed);
  const setCollapsed = useAppStore((s) => s.setSidebarCollapsed);
  const role = effectiveRole(user);

  const settingsActive = role === 'qc_reviewer' ? pathname === '/qc-settings' : pathname === '/' && section === 'settings';
  const isActive = (item: NavItem) =>
    item.route ? item.route === pathname : pathname === '/' && (item.sections ?? [item.id]).includes(section);
  // Every way out of the current screen first settles its unsaved changes (an open report).
  // A click on where the user already is leaves nothing, so it asks nothing either.
  const open = async (item: NavItem) => {
    if (item.route ? item.route === pathname : pathname === '/' && section === item.id) return;
    if (!(await leaveGuard.confirmLeave())) return;
    if (item.route) {
      if (item.route !== pathname) void navigate(item.route);
      return;
    }
    if (pathname !== '/') void navigate('/');
    setSection(item.id);
  };
  const openSettings = async () => {
    if (settingsActive) return;
    if (!(await leaveGuard.confirmLeave())) return;
    if (role === 'qc_reviewer') void navigate('/qc-settings');
    else {
      if (pathname !== '/') void navigate('/');
      setSection('settings');
    }
  };

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex h-screen overflow-hidden bg-canvas text-fg">
        <aside className={cn('flex shrink-0 flex-col border-r border-line bg-surface transition-[width]', collapsed ? 'w-16' : 'w-56')}>
          <div className={cn('flex h-14 items-center border-b border-line px-3', collapsed ? 'justify-center' : 'justify-between')}>
            <Logo withName={!collapsed} />
            {!collapsed && (
              <IconButton label="Collapse sidebar" onClick={() => setCollapsed(true)}>
                <ChevronsLeft size={16} />
              </IconButton>
            )}
          </div>
          <nav aria-label="Main" className="flex flex-1 flex-col gap-1 p-2">
            {navItemsFor(role).map((item) => (
              <SidebarButton key={item.id} icon={ICONS[item.id] ?? LayoutDashboard} label={item.label} active={isActive(item)} collapsed={collapsed} onClick={() => void open(item)} />
            ))}
          </nav>
          <div className="flex flex-col gap-1 border-t border-line p-2">
            <SidebarButton icon={Settings} label="Settings" active={settingsActive} collapsed={collapsed} onClick={() => void openSettings()} />
            {collapsed && (
              <SidebarButton icon={ChevronsRight} label="Expand sidebar" active={false} collapsed onClick={() => setCollapsed(false)} />
            )}
          </div>
        </aside>
        <div className="flex min-w-0 flex-1 flex-col">
          <header className="flex h-14 shrink-0 items-center justify-between border-b border-line bg-surface px-5">
            <h1 className="text-title font-semibold">{topBarTitle(pathname, section)}</h1>
            <div className="flex items-center gap-2">
              <Tooltip content={theme === 'dark' ? 'Switch to light mode' : 'Switch to dark mode'}>
                <IconButton label={theme === 'dark' ? 'Switch to light mode' : 'Switch to dark mode'} onClick={() => setTheme(theme === 'dark' ? 'light' : 'dark')}>
                  {theme === 'dark' ? <Sun size={18} /> : <Moon size={18} />}
                </IconButton>
              </Tooltip>
              <UserMenu />
            </div>
          </header>
          <main className="min-h-0 flex-1 overflow-auto">
            {/* Moving between screens keeps the frame; only the content waits for its code. */}
            <Suspense
              fallback={
                <div className="flex h-full items-center justify-center text-accent">
                  <Spinner size={24} />
                </div>
              }
            >
              {children}
            </Suspense>
          </main>
        </div>
      </div>
    </TooltipProvider>
  );
}
