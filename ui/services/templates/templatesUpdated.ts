/** The app-wide announcement that the user's templates changed, so that every window reloads them. */
import { emit } from '../../core/host';

export const TEMPLATES_UPDATED_EVENT = 'templates-updated';

/**
 * Announces a saved or deleted template. The change itself has succeeded, so a failure to
 * announce it is only logged under the caller's prefix.
 */
export async function emitTemplatesUpdated(failurePrefix: string, send: typeof emit = emit): Promise<void> {
  try {
    await send(TEMPLATES_UPDATED_EVENT);
  } catch (error) {
    console.error(failurePrefix, error);
  }
}
