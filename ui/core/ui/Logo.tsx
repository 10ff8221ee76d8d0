import iconUrl from '../../assets/icon.svg';
import { cn } from './cn';

/** The product mark with its name. */
export function Logo({ withName = true, className }: { withName?: boolean; className?: string }) {
  return (
    <span className={cn('inline-flex items-center gap-2.5', className)}>
      <img src={iconUrl} alt="" className="h-9 w-9 rounded-[10px]" />
      {withName && <span className="text-[1.0625rem] font-semibold tracking-tight text-fg">Quorix Flow</span>}
    </span>
  );
}
