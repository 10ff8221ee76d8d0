/** Sample reports handed in, as files or pasted text, so that the service derives templates from them. */
import { Dialog as RadixDialog } from 'radix-ui';
import { AlertCircle, FileText, UploadCloud, X } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { useNotification } from '../../../core/app/NotificationProvider';
import { Button, IconButton, Tabs, cn, controlClass, dialogOverlayClass } from '../../../core/ui';
import { loadTemplateSubmissionService } from '../../../services/templates';
import { FILE_CHOOSER_ACCEPT, addFiles, formatFileSize } from './sampleFiles';

export interface AddTemplatesDialogProps {
  open: boolean;
  onClose(): void;
  onAdded(): void;
}

export const PASTE_PLACEHOLDER = 'Paste a sample report here…\n\nCLINICAL INDICATION\nTECHNIQUE\nFINDINGS\nIMPRESSION';
const SAVE_FAILED = "Couldn't save your templates. Please try again.";

type Source = 'upload' | 'paste';

export function AddTemplatesDialog({ open, onClose, onAdded }: AddTemplatesDialogProps) {
  // Every opening starts empty; what was typed stays while the dialog is open, failures included.
  const [openings, setOpenings] = useState({ open, count: 0 });
  if (openings.open !== open) setOpenings({ open, count: open ? openings.count + 1 : openings.count });
  return (
    <RadixDialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      {open && <AddTemplatesContent key={openings.count} onClose={onClose} onAdded={onAdded} />}
    </RadixDialog.Root>
  );
}

function AddTemplatesContent({ onClose, onAdded }: Omit<AddTemplatesDialogProps, 'open'>) {
  const notify = useNotification();
  const [source, setSource] = useState<Source>('upload');
  const [files, setFiles] = useState<File[]>([]);
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);

  const take = (incoming: Iterable<File>) => {
    const { files: next, unsupported } = addFiles(files, incoming);
    setFiles(next);
    for (const file of unsupported) notify.showWarning(`${file.name} was not added: only .doc, .docx, .pdf and .txt files are accepted`);
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (!sending) take(Array.from(event.dataTransfer.files));
  };

  const ready = source === 'upload' ? files.length > 0 : text.trim() !== '';

  const send = async () => {
    if (!ready || sending) return;
    setSending(true);
    setFailure(null);
    try {
      const service = await loadTemplateSubmissionService();
      if (source === 'upload') {
        const { refused } = await service.uploadFiles(files);
        // Some files became templates; say which ones could not, so that none is thought added.
        for (const entry of refused) notify.showWarning(`${entry.file_name}: ${entry.detail}`, { title: 'Not added' });
      } else {
        await service.pasteText(text.trim());
      }
    } catch (error) {
      console.error('Failed to add templates:', error);
      setFailure(error instanceof Error && error.message ? error.message : SAVE_FAILED);
      setSending(false);
      return;
    }
    setSending(false);
    onAdded();
  };

  return (
    <RadixDialog.Portal>
      <RadixDialog.Overlay className={dialogOverlayClass} />
      <RadixDialog.Content
        className={cn(
          'fixed left-1/2 top-1/2 z-50 flex max-h-[90vh] w-[min(94vw,36rem)] -translate-x-1/2 -translate-y-1/2 flex-col',
          'rounded-card border border-line bg-surface p-6 text-fg shadow-card focus:outline-none',
        )}
      >
        <div className="flex items-start justify-between gap-4">
          <div>
            <RadixDialog.Title className="text-title font-semibold">Add your templates</RadixDialog.Title>
            <RadixDialog.Description className="mt-1 text-body text-muted">
              Bring your own report formats — we'll learn the structure automatically and match your style.
            </RadixDialog.Description>
          </div>
          <RadixDialog.Close asChild>
            <IconButton label="Close" className="-mr-2 -mt-2">
              <X size={16} />
            </IconButton>
          </RadixDialog.Close>
        </div>
        <div className="mt-4 min-h-0 overflow-y-auto">
          <Tabs
            label="How to add templates"
            value={source}
            onValueChange={(value) => {
              setSource(value as Source);
              setFailure(null);
            }}
            items={[
              {
                value: 'upload',
                label: 'Upload files',
                content: (
                  <div className="flex flex-col gap-3">
                    <div
                      role="button"
                      tabIndex={0}
                      aria-label="Choose files to upload"
                      onClick={() => chooser.current?.click()}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter' || event.key === ' ') {
                          event.preventDefault();
                          chooser.current?.click();
                        }
                      }}
                      onDragOver={(event) => {
                        event.preventDefault();
                        setDragging(true);
                      }}
                      onDragLeave={() => setDragging(false)}
                      onDrop={onDrop}
                      className={cn(
                        'flex cursor-pointer flex-col items-center justify-center gap-2 rounded-card border-2 border-dashed px-6 py-8 text-center transition-colors',
                        dragging ? 'border-accent bg-accent-soft' : 'border-line hover:border-accent hover:bg-surface-2',
                      )}
                    >
                      <UploadCloud size={28} className="text-accent" aria-hidden="true" />
                      <p className="text-body text-fg">
                        Drag &amp; drop, or <span className="font-medium text-accent underline underline-offset-2">browse</span>
                      </p>
                      <p className="text-caption text-muted">.docx · .pdf · .txt</p>
                      <input
                        ref={chooser}
                        type="file"
                        multiple
                        accept={FILE_CHOOSER_ACCEPT}
                        className="hidden"
                        data-testid="template-file-input"
                        onClick={(event) => event.stopPropagation()}
                        onChange={(event) => {
                          take(Array.from(event.target.files ?? []));
                          // The same file can be chosen again after it was removed.
                          event.target.value = '';
                        }}
                      />
                    </div>
                    {files.length > 0 && (
                      <ul aria-label="Chosen files" className="flex flex-col gap-1.5">
                        {files.map((file, index) => (
                          <li key={`${file.name}-${file.size}`} className="flex items-center gap-3 rounded-control border border-line bg-surface-2 px-3 py-2">
                            <FileText size={16} className="shrink-0 text-muted" aria-hidden="true" />
                            <span className="min-w-0 flex-1 truncate text-body">{file.name}</span>
                            <span className="shrink-0 text-caption text-muted">{formatFileSize(file.size)}</span>
                            <IconButton
                              label={`Remove ${file.name}`}
                              className="h-7 w-7"
                              disabled={sending}
                              onClick={() => setFiles(files.filter((_, i) => i !== index))}
                            >
                              <X size={14} />
                            </IconButton>
                          </li>
                        ))}
                      </ul>
                    )}
                  </div>
                ),
              },
              {
                value: 'paste',
                label: 'Paste text',
                content: (
                  <textarea
                    aria-label="Sample report"
                    placeholder={PASTE_PLACEHOLDER}
                    value={text}
                    onChange={(event) => setText(event.target.value)}
                    rows={10}
                    className={cn(controlClass, 'h-auto min-h-56 resize-y py-2 leading-relaxed')}
                  />
                ),
              },
            ]}
          />
          {failure && (
            <p role="alert" className="mt-3 flex items-start gap-2 rounded-control bg-danger-soft px-3 py-2 text-body text-danger">
              <AlertCircle size={16} className="mt-0.5 shrink-0" aria-hidden="true" />
              {failure}
            </p>
          )}
        </div>
        <div className="mt-6 flex justify-end gap-2">
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void send()} disabled={!ready} busy={sending}>
            {sending ? 'Adding…' : 'Add templates'}
          </Button>
        </div>
      </RadixDialog.Content>
    </RadixDialog.Portal>
  );
}
