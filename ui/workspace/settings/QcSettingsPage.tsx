import { Settings } from 'lucide-react';
import { Placeholder } from '../../core/ui';

export default function QcSettingsPage() {
  return <Placeholder title="QC Settings" description="Your profile and dictation shortcuts will be set here." icon={Settings} />;
}
