import { History } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function QcHistoryPage() {
  return <Placeholder title="QC History" description="Your saved reviews will be listed here." icon={History} />;
}
