import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

/** A screen that is routed and guarded but whose content comes in a later release. */
export function Placeholder({ title, description, icon: Icon, children }: { title: string; description: string; icon: LucideIcon; children?: ReactNode }) {
  return (
    <section aria-labelledby="placeholder-title" className="flex h-full min-h-[60vh] items-center justify-center p-8">
      <div className="w-full max-w-md rounded-card border border-line bg-surface p-8 text-center shadow-card">
        <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-full bg-accent-soft text-accent">
          <Icon size={22} />
        </div>
        <h2 id="placeholder-title" className="text-title font-semibold">
          {title}
        </h2>
        <p className="mt-2 text-muted">{description}</p>
        {children && <div className="mt-6 flex justify-center gap-2">{children}</div>}
      </div>
    </section>
  );
}
