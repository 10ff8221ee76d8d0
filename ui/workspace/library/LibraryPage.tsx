/** The library: report templates, smart macros and referring physicians, one tab per section. */
import type { ReactNode } from 'react';
import { useAppStore } from '../../core/app/useAppStore';
import { Tabs } from '../../core/ui';
import { MacrosTab } from './macros/MacrosTab';
import { PhysiciansTab } from './physicians/PhysiciansTab';
import { TemplateLibrary } from './templates/TemplateLibrary';

export const LIBRARY_SECTIONS = ['library_templates', 'library_macros', 'library_physicians'] as const;

const TAB_LABELS: Record<(typeof LIBRARY_SECTIONS)[number], string> = {
  library_templates: 'Report Templates',
  library_macros: 'Smart Macros',
  library_physicians: 'Referring Physicians',
};

/** The bodies of the macro and physician tabs. */
const tabBodies: Record<string, () => ReactNode> = {
  library_macros: () => <MacrosTab />,
  library_physicians: () => <PhysiciansTab />,
};

export function LibraryPage({ section }: { section: string }) {
  const setSection = useAppStore((s) => s.setCurrentSection);
  const body = (value: string): ReactNode => {
    if (value !== section) return null;
    if (value === 'library_templates') return <TemplateLibrary />;
    return tabBodies[value]?.() ?? null;
  };

  return (
    <section className="flex flex-col gap-6 p-6">
      <header>
        <h1 className="text-display font-semibold">Clinical Resources</h1>
        <p className="mt-1 text-muted">Templates, macros, and physician preferences for streamlined reporting.</p>
      </header>
      <Tabs
        label="Clinical resources"
        value={section}
        onValueChange={setSection}
        items={LIBRARY_SECTIONS.map((value) => ({ value, label: TAB_LABELS[value], content: body(value) }))}
      />
    </section>
  );
}
