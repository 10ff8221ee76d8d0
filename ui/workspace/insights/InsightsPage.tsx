import { BarChart3 } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function InsightsPage() {
  return <Placeholder title="Insights" description="Team-wide review figures will be shown here." icon={BarChart3} />;
}
