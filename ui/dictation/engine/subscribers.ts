import type { Unsubscribe } from './vendorSession';

/**
 * A set of subscribers that each get every notice on their own: one that throws is logged under
 * `failureLabel` and the others still run.
 */
export class Subscribers<T> {
  private readonly callbacks = new Set<(value: T) => void>();

  constructor(private readonly failureLabel: string) {}

  add(cb: (value: T) => void): Unsubscribe {
    this.callbacks.add(cb);
    return () => {
      this.callbacks.delete(cb);
    };
  }

  notify(value: T): void {
    for (const cb of [...this.callbacks]) {
      try {
        cb(value);
      } catch (error) {
        console.warn(this.failureLabel, error);
      }
    }
  }
}
