import { FileText, LayoutDashboard, Library, Settings } from 'lucide-react';
import { useAppStore } from '../../core/app/useAppStore';
import { Placeholder } from '../../core/ui';

const SECTIONS: Record<string, { title: string; description: string; icon: typeof FileText }> = {
  dashboard: { title: 'Dashboard', description: 'Your report statistics and recent reports will appear here.', icon: LayoutDashboard },
  library_templates: { title: 'Clinical Resources', description: 'Templates, macros and referring physicians will be managed here.', icon: Library },
  library_macros: { title: 'Clinical Resources', description: 'Templates, macros and referring physicians will be managed here.', icon: Library },
  library_physicians: { title: 'Clinical Resources', description: 'Templates, macros and referring physicians will be managed here.', icon: Library },
  reports: { title: 'Reports', description: 'The archive of your reports will appear here.', icon: FileText },
  settings: { title: 'Settings', description: 'Your profile, report preferences and shortcuts will be set here.', icon: Settings },
};

/** The route "/" page: one section at a time, picked by the app store. */
export default function MainPage() {
  const section = useAppStore((s) => s.currentSection);
  const screen = SECTIONS[section] ?? SECTIONS.dashboard;
  return <Placeholder title={screen.title} description={screen.description} icon={screen.icon} />;
}
