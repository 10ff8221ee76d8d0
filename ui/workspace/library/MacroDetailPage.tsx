import { BookText } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function MacroDetailPage() {
  return <Placeholder title="Macro" description="The macro's text and its studies will be shown here." icon={BookText} />;
}
