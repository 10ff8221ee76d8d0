/** The product mark at the foot of a settings page, with the HIPAA badge on the main page. */
import hipaaBadgeUrl from '../../assets/hipaa-badge.svg';
import iconUrl from '../../assets/icon.svg';

export function BrandFooter({ withBadge }: { withBadge: boolean }) {
  return (
    <footer className="flex flex-wrap items-center justify-center gap-6 border-t border-line pt-6 pb-2">
      <span className="inline-flex items-center gap-2.5">
        <img src={iconUrl} alt="Quorix LM" className="h-10 w-10 rounded-[10px]" />
        <span className="text-body font-semibold tracking-tight text-muted" aria-hidden>
          Quorix Flow
        </span>
      </span>
      {withBadge && <img src={hipaaBadgeUrl} alt="HIPAA Compliant" className="h-11 w-auto" />}
    </footer>
  );
}
