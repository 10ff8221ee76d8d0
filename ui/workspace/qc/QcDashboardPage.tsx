import { LayoutDashboard } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function QcDashboardPage() {
  return <Placeholder title="QC Dashboard" description="Your review queue and recent quality checks will appear here." icon={LayoutDashboard} />;
}
