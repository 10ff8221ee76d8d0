import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Channel, HostError, emit, invoke, isDesktopShell, listen, setHost } from './index';
import { PAGE_ID, openChannelCount } from './channel';
import { BrowserHost } from './browser';
import { MockRejection, installMockShell, type MockShell } from './mockHost';

describe('host inside the desktop shell', () => {
  let shell: MockShell;

  beforeEach(() => {
    shell = installMockShell((cmd, args) => {
      switch (cmd) {
        case 'greet':
          return `Hello, ${String(args.name)}!`;
        case 'log_to_terminal':
          return null;
        case 'stream':
          return new Promise((resolve) => setTimeout(() => resolve(null), 0));
        case 'broken_stream':
          return new Promise((_, reject) => setTimeout(() => reject(new MockRejection('HTTP 500: no')), 0));
        case 'core:event|emit':
          // The shell broadcasts page events back to every window, this one included.
          queueMicrotask(() => shell.deliver({ kind: 'event', event: String(args.event), payload: args.payload }));
          return null;
        default:
          throw new MockRejection(`command ${cmd} not found`);
      }
    });
    setHost(null);
  });

  afterEach(() => {
    shell.uninstall();
    setHost(null);
  });

  it('answers commands with their JSON value, null for none', async () => {
    expect(isDesktopShell()).toBe(true);
    await expect(invoke('greet', { name: 'Ada' })).resolves.toBe('Hello, Ada!');
    await expect(invoke('log_to_terminal', { message: '' })).resolves.toBeNull();
    expect(shell.calls).toEqual([
      { cmd: 'greet', args: { name: 'Ada' } },
      { cmd: 'log_to_terminal', args: { message: '' } },
    ]);
  });

  it('rejects with the shell error text unchanged', async () => {
    const error = await invoke('nope').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect(String(error)).toBe('command nope not found');
    expect((error as Error).message).toBe('command nope not found');
  });

  it('delivers shell events to listeners with a null payload when none is sent, until unsubscribed', () => {
    const seen: unknown[] = [];
    const stop = listen('floater-option-tap', (e) => seen.push(e));
    shell.deliver({ kind: 'event', event: 'floater-option-tap', payload: null });
    shell.deliver({ kind: 'event', event: 'floater-generate', payload: null });
    stop();
    stop();
    shell.deliver({ kind: 'event', event: 'floater-option-tap', payload: null });
    expect(seen).toEqual([{ event: 'floater-option-tap', payload: null }]);
  });

  it('keeps delivering to the other listeners when one throws', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    listen('report-generated', () => {
      throw new Error('broken listener');
    });
    listen('report-generated', () => seen.push('second'));
    shell.deliver({ kind: 'event', event: 'report-generated', payload: { id: 1 } });
    expect(seen).toEqual(['second']);
    expect(error).toHaveBeenCalled();
  });

  it('emits page events through the shell, which sends them to every window', async () => {
    const seen: unknown[] = [];
    listen('templates-updated', (e) => seen.push(e.payload));
    await emit('templates-updated');
    await emit('templates-updated', { id: 3 });
    await Promise.resolve();
    expect(shell.calls.map((c) => c.args)).toEqual([
      { event: 'templates-updated', payload: null },
      { event: 'templates-updated', payload: { id: 3 } },
    ]);
    expect(seen).toEqual([null, { id: 3 }]);
  });

  it('passes a channel as a marker and delivers its messages in index order', async () => {
    const received: unknown[] = [];
    const channel = new Channel<unknown>((m) => received.push(m));
    expect(JSON.parse(JSON.stringify({ onEvent: channel }))).toEqual({
      onEvent: { __channel: channel.id, page: PAGE_ID },
    });

    shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 1, payload: 'second' });
    expect(received).toEqual([]);
    shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 0, payload: 'first' });
    shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 1, payload: 'duplicate' });
    shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 2, payload: { type: 'done' } });
    expect(received).toEqual(['first', 'second', { type: 'done' }]);
  });

  it('drops channel messages for another page load or a closed channel', () => {
    const received: unknown[] = [];
    const channel = new Channel<unknown>((m) => received.push(m));
    shell.deliver({ kind: 'channel', page: 'an-earlier-load', id: channel.id, index: 0, payload: 'stale' });
    channel.close();
    shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 0, payload: 'late' });
    expect(received).toEqual([]);
  });

  it('closes the channels a call carried once it settles, answered or refused', async () => {
    const before = openChannelCount();
    const received: unknown[] = [];
    for (const cmd of ['stream', 'broken_stream']) {
      const channel = new Channel<unknown>((m) => received.push(`${cmd}:${String(m)}`));
      const kept = new Channel<unknown>();
      const call = invoke(cmd, { onEvent: channel, url: 'x' }).catch(() => 'refused');
      // Messages sent while the call runs arrive.
      shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 0, payload: 'a' });
      await call;
      shell.deliver({ kind: 'channel', page: PAGE_ID, id: channel.id, index: 1, payload: 'late' });
      // A channel that was not passed to the call stays open.
      expect(openChannelCount()).toBe(before + 1);
      kept.close();
    }
    expect(received).toEqual(['stream:a', 'broken_stream:a']);
    expect(openChannelCount()).toBe(before);
  });
});

describe('host in a plain browser', () => {
  beforeEach(() => setHost(null));
  afterEach(() => setHost(null));

  it('rejects shell-only commands with a clear error', async () => {
    expect(isDesktopShell()).toBe(false);
    for (const cmd of ['greet', 'open_floater_window', 'check_microphone_permission']) {
      await expect(invoke(cmd)).rejects.toThrow(`${cmd} is not available outside the desktop shell`);
    }
  });

  it('runs the commands it provides', async () => {
    const host = new BrowserHost();
    host.provide('echo', async (args) => args.value);
    setHost(host);
    await expect(invoke('echo', { value: 7 })).resolves.toBe(7);
  });

  it('delivers emitted events to this page and to other pages of the same origin', async () => {
    const sender = new BrowserHost();
    const other = new BrowserHost();
    setHost(sender);
    const local: unknown[] = [];
    const remote: unknown[] = [];
    listen('report-generated', (e) => local.push(e.payload));
    other.listen('report-generated', (e) => remote.push(e.payload));

    await emit('report-generated', { reportId: 9 });
    expect(local).toEqual([{ reportId: 9 }]);
    await vi.waitFor(() => expect(remote).toEqual([{ reportId: 9 }]));
  });
});
