export { safeCopyService, createSafeCopyService, type SafeCopyService } from './safeCopyService';
export {
  DEFAULT_SAFE_COPY,
  activeProfileOf,
  readSafeCopy,
  storedPaste,
  type SafeCopySettings,
  type StoredSafeCopy,
} from './safeCopySettings';
export { createSafeCopyStore, profileNameProblem, useSafeCopyStore, type SafeCopyState } from './useSafeCopyStore';
