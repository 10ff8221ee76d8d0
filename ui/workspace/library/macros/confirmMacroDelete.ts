/** The question asked before a macro is deleted (deactivated). */
import type { Dialogs } from '../../../core/app/DialogProvider';

export function confirmMacroDelete(dialogs: Pick<Dialogs, 'showConfirm'>, pathology: string): Promise<boolean> {
  return dialogs.showConfirm({
    title: 'Delete Macro',
    message: `Are you sure you want to delete "${pathology}"? This will hide it from the active macros list.`,
    confirmText: 'Delete',
    cancelText: 'Cancel',
    variant: 'warning',
  });
}
