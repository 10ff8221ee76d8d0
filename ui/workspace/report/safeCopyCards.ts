/** The copy settings cards, for the settings page to place. */
export { PasteFormatCard } from './paste/PasteFormatCard';
export { MeaningGuardCard } from './guard/MeaningGuardCard';
