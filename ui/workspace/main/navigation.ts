import type { Role } from '../../core/records/types';

export interface NavItem {
  id: string;
  label: string;
  /** A route to open, or none when the item picks a section of the main page. */
  route?: string;
  roles?: Role[];
  /** Sections for which the item shows as active. */
  sections?: string[];
}

const RADIOLOGIST_ITEMS: NavItem[] = [
  { id: 'dashboard', label: 'Dashboard' },
  { id: 'library_templates', label: 'Library', sections: ['library_templates', 'library_macros', 'library_physicians'] },
  { id: 'reports', label: 'Reports' },
  { id: 'insights', label: 'Insights', route: '/insights', roles: ['admin'] },
];

const QC_ITEMS: NavItem[] = [
  { id: 'qc_dashboard', label: 'Dashboard', route: '/qc-dashboard' },
  { id: 'qc_review', label: 'QC Review', route: '/qc-review' },
  { id: 'qc_history', label: 'History', route: '/qc-history' },
  { id: 'insights', label: 'Insights', route: '/insights', roles: ['admin'] },
];

/** The sidebar's items for a role: QC reviewers get the QC list, everyone else the radiologist's. */
export function navItemsFor(role: Role): NavItem[] {
  const items = role === 'qc_reviewer' ? QC_ITEMS : RADIOLOGIST_ITEMS;
  return items.filter((item) => !item.roles || item.roles.includes(role));
}

const TITLES: Record<string, string> = {
  dashboard: 'Dashboard',
  library_templates: 'Templates',
  library_macros: 'Macros',
  library_physicians: 'Physicians',
  reports: 'Reports',
  settings: 'Settings',
};

const ROUTE_TITLES: Record<string, string> = {
  '/qc-dashboard': 'Dashboard',
  '/qc-review': 'QC Review',
  '/qc-history': 'QC History',
  '/qc-settings': 'Settings',
  '/insights': 'Insights',
};

/** The top bar's title: the route's own, else the current section's ("Dashboard" for unknown ones). */
export function topBarTitle(path: string, section: string): string {
  if (ROUTE_TITLES[path]) return ROUTE_TITLES[path];
  if (path.startsWith('/macros/')) return 'Macros';
  return TITLES[section] ?? 'Dashboard';
}

/** Up to two initials from the name, "U" without one. */
export function initials(name: string | undefined): string {
  const letters = (name ?? '')
    .split(/\s+/)
    .filter(Boolean)
    .map((word) => word[0].toUpperCase());
  return letters.slice(0, 2).join('') || 'U';
}
