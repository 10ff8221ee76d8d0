import { useState } from 'react';
import { Tabs } from '../../core/ui';
import { ImpactTab } from './ImpactTab';
import { PlatformTab } from './PlatformTab';
import { QuorixTab } from './QuorixTab';
import { ReviewDetailDialog } from './ReviewDetailDialog';
import { UserDetailDialog } from './UserDetailDialog';

/** Which detail dialogs are open: a user, a review, or a review opened from a user. */
interface Details {
  user: string | null;
  review: string | null;
}

const CLOSED: Details = { user: null, review: null };

/** The route "/insights": QC work across the organisation and with this program, for administrators. */
export default function InsightsPage() {
  // Only the shown tab is mounted, so a tab loads when it is shown and its loads are dropped when it goes.
  const [tab, setTab] = useState('platform');
  const [details, setDetails] = useState<Details>(CLOSED);
  const openUser = (email: string) => setDetails({ user: email, review: null });

  return (
    <div className="flex flex-col gap-5 p-6">
      <header>
        <h2 className="text-display font-semibold">Insights</h2>
        <p className="mt-1 text-muted">QC team activity across Corvane and on Quorix, with cross-system impact analysis.</p>
      </header>
      <Tabs
        label="Insights"
        value={tab}
        onValueChange={setTab}
        items={[
          { value: 'platform', label: 'Corvane-wide QC', content: <PlatformTab /> },
          { value: 'quorix', label: 'On Quorix', content: <QuorixTab onOpenUser={openUser} /> },
          { value: 'impact', label: 'Quorix impact', content: <ImpactTab onOpenUser={openUser} /> },
        ]}
      />
      {details.user !== null && (
        <UserDetailDialog
          email={details.user}
          hidden={details.review !== null}
          onClose={() => setDetails(CLOSED)}
          onOpenReview={(id) => setDetails((current) => ({ ...current, review: id }))}
        />
      )}
      {details.review !== null && (
        <ReviewDetailDialog
          id={details.review}
          onClose={() => setDetails(CLOSED)}
          onBack={details.user !== null ? () => setDetails((current) => ({ ...current, review: null })) : undefined}
        />
      )}
    </div>
  );
}
