import { ClipboardCheck } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function QcReviewPage() {
  return <Placeholder title="QC Review" description="Paste a report, dictate corrections and compare the edits here." icon={ClipboardCheck} />;
}
