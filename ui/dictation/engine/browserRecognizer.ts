/**
 * The web view's own speech-recognition interface, used only as a fallback. WebKit names it
 * `webkitSpeechRecognition`; the standard name is `SpeechRecognition`. Only the members the engine
 * uses are typed here.
 */

export interface RecognitionAlternative {
  transcript: string;
}

export interface RecognitionResult {
  readonly isFinal: boolean;
  readonly length: number;
  readonly [index: number]: RecognitionAlternative;
}

export interface RecognitionResultEvent {
  readonly resultIndex: number;
  readonly results: { readonly length: number; readonly [index: number]: RecognitionResult };
}

export interface RecognitionErrorEvent {
  readonly error: string;
  readonly message?: string;
}

export interface BrowserRecognizer {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  maxAlternatives: number;
  onresult: ((event: RecognitionResultEvent) => void) | null;
  onerror: ((event: RecognitionErrorEvent) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}

export type RecognizerFactory = () => BrowserRecognizer;

type RecognizerConstructor = new () => BrowserRecognizer;

export const RECOGNIZER_UNAVAILABLE = 'Browser Speech Recognition not available';

/** Builds a recogniser from the page's interface; throws when the web view has none. */
export function createBrowserRecognizer(scope: object = globalThis): BrowserRecognizer {
  const found = scope as { webkitSpeechRecognition?: RecognizerConstructor; SpeechRecognition?: RecognizerConstructor };
  const Ctor = found.webkitSpeechRecognition ?? found.SpeechRecognition;
  if (typeof Ctor !== 'function') throw new Error(RECOGNIZER_UNAVAILABLE);
  return new Ctor();
}

/** The final and the interim words of a result event, from its first changed result on. */
export function splitResults(event: RecognitionResultEvent): { finalText: string; interimText: string } {
  const finals: string[] = [];
  const interims: string[] = [];
  for (let i = event.resultIndex; i < event.results.length; i++) {
    const result = event.results[i];
    const text = result?.[0]?.transcript?.trim() ?? '';
    if (!text) continue;
    (result.isFinal ? finals : interims).push(text);
  }
  return { finalText: finals.join(' '), interimText: interims.join(' ') };
}

export interface RecognizerHandlers {
  onResult: (event: RecognitionResultEvent) => void;
  onEnd: () => void;
}

/** Sets a recogniser up for continuous English dictation with interim results and routes its events. */
export function prepareRecognizer(recognizer: BrowserRecognizer, handlers: RecognizerHandlers): BrowserRecognizer {
  recognizer.continuous = true;
  recognizer.interimResults = true;
  recognizer.lang = 'en-US';
  recognizer.maxAlternatives = 1;
  recognizer.onresult = handlers.onResult;
  recognizer.onerror = (event) => {
    console.warn('Browser speech recognition error:', event.error);
    if (event.error === 'not-allowed') console.error('Microphone permission denied for browser speech recognition');
  };
  recognizer.onend = handlers.onEnd;
  return recognizer;
}
