/**
 * The identity provider (Firebase Authentication), set up once from the deployment settings.
 * E-mail and password work on any origin, so no popup or redirect support is loaded: the desktop
 * page's origin is the shell's own scheme.
 */
import { initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  connectAuthEmulator,
  createUserWithEmailAndPassword,
  deleteUser,
  indexedDBLocalPersistence,
  initializeAuth,
  onAuthStateChanged,
  signInWithEmailAndPassword,
  signOut,
  type Auth,
  type User as FirebaseUser,
} from 'firebase/auth';
import { settings } from '../settings';

/** What the rest of the UI uses of a signed-in provider user. */
export interface IdentityUser {
  uid: string;
  getIdToken(forceRefresh?: boolean): Promise<string>;
}

/** The provider operations the UI relies on; each failure carries an "auth/..." code. */
export interface Identity {
  signIn(email: string, password: string): Promise<IdentityUser>;
  createAccount(email: string, password: string): Promise<IdentityUser>;
  signOut(): Promise<void>;
  deleteAccount(user: IdentityUser): Promise<void>;
  currentUser(): IdentityUser | null;
  onUserChanged(listener: (user: IdentityUser | null) => void): () => void;
}

let auth: Auth | null = null;

function firebaseAuth(): Auth {
  if (auth) return auth;
  const { emulatorHost, ...project } = settings().identity;
  const app: FirebaseApp = initializeApp({
    apiKey: project.apiKey,
    authDomain: project.authDomain,
    projectId: project.projectId,
    storageBucket: project.storageBucket,
    messagingSenderId: project.messagingSenderId,
    appId: project.appId,
    ...(project.measurementId ? { measurementId: project.measurementId } : {}),
  });
  auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
  if (emulatorHost) {
    const url = /^https?:\/\//.test(emulatorHost) ? emulatorHost : `http://${emulatorHost}`;
    connectAuthEmulator(auth, url, { disableWarnings: true });
  }
  return auth;
}

/** The Firebase-backed identity, created on first use (after the start-up overrides). */
export const firebaseIdentity: Identity = {
  async signIn(email, password) {
    return (await signInWithEmailAndPassword(firebaseAuth(), email, password)).user;
  },
  async createAccount(email, password) {
    return (await createUserWithEmailAndPassword(firebaseAuth(), email, password)).user;
  },
  signOut: () => signOut(firebaseAuth()),
  deleteAccount: (user) => deleteUser(user as FirebaseUser),
  currentUser: () => firebaseAuth().currentUser,
  onUserChanged: (listener) => onAuthStateChanged(firebaseAuth(), listener),
};
