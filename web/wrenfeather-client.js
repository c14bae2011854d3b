// Page-side client for the Wrenfeather plugin element.
//
// The plugin answers request dictionaries posted to its element with response dictionaries
// delivered as "message" events on the same element. Responses carry no request id: the module
// handles requests one at a time and answers in request order, so this client keeps its requests
// in a FIFO and pairs each response with the oldest one still waiting.
//
// The module answers every well-formed request and stays silent on malformed ones, so every
// request is validated here before it is posted: a request this client sends always gets an
// answer unless the element goes away.
//
// Plain ES module, no build step, no dependencies. ES2016 syntax and ES2015 library calls only,
// so it runs in any browser that loads module scripts, old application shells included.

/** The three device kinds, in the order in which getAllDevices lists them. */
export const DEVICE_KINDS = Object.freeze(['audioinput', 'audiooutput', 'videoinput']);

/** Base class of the errors this client produces itself (validation errors are TypeError/RangeError). */
export class WrenfeatherError extends Error {
  constructor(message, command) {
    super(message);
    this.name = 'WrenfeatherError';
    /** The protocol command the error concerns, or undefined. */
    this.command = command;
  }
}

/** A response that does not fit the requests in flight, or a response with a malformed payload. */
export class WrenfeatherProtocolError extends WrenfeatherError {
  constructor(message, command, response) {
    super(message, command);
    this.name = 'WrenfeatherProtocolError';
    /** The response message that revealed the fault, if there was one. */
    this.response = response;
  }
}

/** The client was closed, or the plugin element left the document. */
export class WrenfeatherClosedError extends WrenfeatherError {
  constructor(message, command, reason) {
    super(message, command);
    this.name = 'WrenfeatherClosedError';
    /** "closed" after close()/dispose(), "removed" when the element left the document. */
    this.reason = reason;
  }
}

/** A request got no response within its timeout. */
export class WrenfeatherTimeoutError extends WrenfeatherError {
  constructor(message, command, timeout) {
    super(message, command);
    this.name = 'WrenfeatherTimeoutError';
    /** The timeout that ran out, in milliseconds. */
    this.timeout = timeout;
  }
}

const MAX_TIMEOUT = 2147483647;

// Elements that have an open client: two clients on one element would each see the other's
// responses and fall out of step, so only one may be open at a time.
const openClients = new WeakMap();

function describe(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return `a value of type ${typeof value}`;
}

// Hands an error thrown by a page callback to the host's error reporting, without unwinding
// through the client.
function reportLater(error) {
  if (typeof reportError === 'function') reportError(error);
  else Promise.resolve().then(() => { throw error; });
}

function isObject(value) {
  return value !== null && typeof value === 'object';
}

function checkDeviceId(method, deviceId) {
  if (typeof deviceId !== 'string') {
    throw new TypeError(`${method}: deviceId must be a string, got ${describe(deviceId)}`);
  }
  if (deviceId.length === 0) {
    throw new RangeError(`${method}: deviceId must not be empty`);
  }
}

function checkVolume(method, volume) {
  if (typeof volume !== 'number') {
    throw new TypeError(`${method}: volume must be a number from 0 to 1, got ${describe(volume)}`);
  }
  // Written so that NaN fails too.
  if (!(volume >= 0 && volume <= 1)) {
    throw new RangeError(`${method}: volume must be from 0 to 1, got ${volume}`);
  }
}

function checkTimeout(where, timeout) {
  if (typeof timeout !== 'number') {
    throw new TypeError(`${where}: timeout must be a number of milliseconds, got ${describe(timeout)}`);
  }
  // Timers hold at most 2^31 - 1 ms; a longer delay would fire at once.
  if (!(timeout >= 0 && timeout <= MAX_TIMEOUT)) {
    throw new RangeError(`${where}: timeout must be 0 (off) or a positive number up to ${MAX_TIMEOUT} ms, got ${timeout}`);
  }
}

// Response mappers: each reads the command's key from a response and throws a plain Error with a
// short reason when the payload is malformed (the caller wraps it in a protocol error).

function readDevices(response) {
  const devices = response.devices;
  if (!isObject(devices) || Array.isArray(devices)) throw new Error('"devices" is not a dictionary');
  const grouped = {};
  for (const kind of DEVICE_KINDS) {
    const list = devices[kind];
    if (!Array.isArray(list)) throw new Error(`"devices.${kind}" is not an array`);
    grouped[kind] = list.map((entry, index) => {
      if (!isObject(entry) || typeof entry.deviceId !== 'string' || typeof entry.label !== 'string') {
        throw new Error(`"devices.${kind}[${index}]" is not a device entry with string "label" and "deviceId"`);
      }
      return { deviceId: entry.deviceId, label: entry.label, kind };
    });
  }
  return grouped;
}

function readDeviceId(response) {
  if (typeof response.deviceId !== 'string') throw new Error('"deviceId" is not a string');
  return response.deviceId;
}

function readVolume(response) {
  const volume = response.volume;
  if (typeof volume !== 'number' || Number.isNaN(volume)) throw new Error('"volume" is not a number');
  // The module reports a failed engine read as a negative volume.
  return volume < 0 ? null : volume;
}

function readResult(response) {
  if (typeof response.result !== 'boolean') throw new Error('"result" is not a boolean');
  return response.result;
}

function flatten(grouped) {
  return [].concat(...DEVICE_KINDS.map((kind) => grouped[kind]));
}

// The state and workings of one client, kept out of the public object's reach.
class Channel {
  constructor(element, timeout, onProtocolError) {
    this.element = element;
    this.timeout = timeout;
    this.onProtocolError = onProtocolError;
    this.queue = []; // { command, map, resolve, reject, timer, abandoned }, oldest first
    this.closed = false;
    this.closeReason = undefined;
    this.observer = null;
    this.owner = null; // the WrenfeatherClient, for the open-client registry
    this.listener = (event) => this.onMessage(event);
  }

  // Builds, validates and posts one request. Every check happens before anything is posted, and
  // failures come back as a rejected Promise, never as a synchronous throw.
  request(method, command, map, params, options) {
    try {
      if (this.closed) throw this.closedError(`${method}: cannot send ${command}`, command);
      const extra = params ? params() : undefined;
      const timeout = this.requestTimeout(method, options);
      if (this.element.isConnected === false) {
        this.shutdown('removed');
        throw this.closedError(`${method}: cannot send ${command}`, command);
      }
      if (typeof this.element.postMessage !== 'function') {
        throw new WrenfeatherError(
          `${method}: the element has no postMessage(); is the plugin loaded yet?`, command);
      }
      return this.post(Object.assign({ type: 'Request', command }, extra), map, timeout);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  requestTimeout(method, options) {
    if (options === undefined) return this.timeout;
    if (!isObject(options)) throw new TypeError(`${method}: options must be an object`);
    if (options.timeout === undefined) return this.timeout;
    checkTimeout(method, options.timeout);
    return options.timeout;
  }

  post(message, map, timeout) {
    return new Promise((resolve, reject) => {
      const entry = { command: message.command, map, resolve, reject, timer: undefined, abandoned: false };
      // Queued before posting, so that even a host that answers synchronously finds it.
      this.queue.push(entry);
      try {
        this.element.postMessage(message);
      } catch (error) {
        const index = this.queue.indexOf(entry);
        if (index >= 0) this.queue.splice(index, 1);
        reject(error);
        return;
      }
      if (timeout > 0) entry.timer = setTimeout(() => this.expire(entry, timeout), timeout);
    });
  }

  // A timed-out request keeps its place in the queue, so that a late response is absorbed by it
  // instead of being paired with a younger request.
  expire(entry, timeout) {
    entry.timer = undefined;
    entry.abandoned = true;
    entry.reject(new WrenfeatherTimeoutError(
      `${entry.command}: no response within ${timeout} ms`, entry.command, timeout));
  }

  onMessage(event) {
    if (this.closed) return;
    const data = isObject(event) ? event.data : undefined;
    if (!isObject(data) || data.type !== 'Response') return; // not ours to match
    this.match(data);
  }

  // Pairs one response with the queue. The normal case is the oldest request. Otherwise:
  // - If a younger request has the response's command, the requests before it can no longer be
  //   answered (responses keep request order): they are rejected with a protocol error and the
  //   response goes to that younger request.
  // - If no request has that command, the response is not an answer to anything in flight: it is
  //   reported and dropped, and the queue stays as it is.
  match(response) {
    const command = response.command;
    const index = this.queue.findIndex((entry) => entry.command === command);
    if (index < 0) {
      const head = this.queue[0];
      this.report(new WrenfeatherProtocolError(head
        ? `unexpected response to ${describe(command)} while ${head.command} is the oldest pending request; response ignored`
        : `unexpected response to ${describe(command)} with no request pending; response ignored`,
      typeof command === 'string' ? command : undefined, response));
      return;
    }
    // The queue is brought up to date before any page code runs (callbacks, reactions), so that
    // a callback that sends or closes finds it consistent.
    const skipped = this.queue.splice(0, index);
    const entry = this.queue.shift();
    const faults = [];
    if (skipped.length > 0) {
      for (const dropped of skipped) {
        clearTimer(dropped);
        if (dropped.abandoned) continue;
        dropped.reject(new WrenfeatherProtocolError(
          `${dropped.command}: no response; a response to the later request ${command} arrived first`,
          dropped.command, response));
      }
      faults.push(new WrenfeatherProtocolError(
        `response to ${command} arrived while ${skipped[0].command} was the oldest pending request; ` +
        `dropped unanswered request(s): ${skipped.map((dropped) => dropped.command).join(', ')}`,
        command, response));
    }
    clearTimer(entry);
    if (!entry.abandoned) {
      try {
        entry.resolve(entry.map(response));
      } catch (reason) {
        const error = new WrenfeatherProtocolError(
          `malformed response to ${command}: ${reason.message}`, command, response);
        entry.reject(error);
        faults.push(error);
      }
    }
    for (const fault of faults) this.report(fault);
  }

  // A throwing callback must not break the pairing: its error is reported on its own.
  report(error) {
    try {
      this.onProtocolError(error);
    } catch (thrown) {
      reportLater(thrown);
    }
  }

  closedError(prefix, command) {
    const why = this.closeReason === 'removed'
      ? 'the plugin element was removed from the document'
      : 'the client is closed';
    return new WrenfeatherClosedError(`${prefix}: ${why}`, command, this.closeReason);
  }

  shutdown(reason) {
    if (this.closed) return;
    this.closed = true;
    this.closeReason = reason;
    if (typeof this.element.removeEventListener === 'function') {
      this.element.removeEventListener('message', this.listener);
    }
    if (this.observer) this.observer.disconnect();
    this.observer = null;
    if (openClients.get(this.element) === this.owner) openClients.delete(this.element);
    const queue = this.queue;
    this.queue = [];
    for (const entry of queue) {
      clearTimer(entry);
      if (!entry.abandoned) entry.reject(this.closedError(`${entry.command}: no response`, entry.command));
    }
  }

  // In a browser, a plugin element that leaves the document loses its plugin instance (also when
  // it is moved: the re-inserted element gets a new one), so its pending requests would never be
  // answered. Watch the document for removals that take the element with them.
  observeRemoval() {
    const Observer = typeof MutationObserver === 'function' ? MutationObserver : undefined;
    const element = this.element;
    const doc = element.ownerDocument;
    if (!Observer || !isObject(doc)) return;
    const contains = (node) =>
      node === element || (isObject(node) && typeof node.contains === 'function' && node.contains(element));
    this.observer = new Observer((records) => {
      const removed = records.some((record) => Array.from(record.removedNodes || []).some(contains));
      if (removed || element.isConnected === false) this.shutdown('removed');
    });
    this.observer.observe(doc, { childList: true, subtree: true });
    // Inside a shadow tree, removals there are not seen from the document.
    const root = typeof element.getRootNode === 'function' ? element.getRootNode() : undefined;
    if (isObject(root) && root !== doc && isObject(root.host)) {
      this.observer.observe(root, { childList: true, subtree: true });
    }
  }
}

function clearTimer(entry) {
  if (entry.timer !== undefined) clearTimeout(entry.timer);
  entry.timer = undefined;
}

const channels = new WeakMap();

/**
 * Client for one plugin element. All methods return Promises; see wrenfeather-client.d.ts and
 * README.md for the contract.
 */
export class WrenfeatherClient {
  /**
   * @param {object} element the plugin element (postMessage, addEventListener('message'))
   * @param {{timeout?: number, onProtocolError?: (error: WrenfeatherProtocolError) => void,
   *          observeRemoval?: boolean}} [options]
   */
  constructor(element, options = {}) {
    if (!isObject(element) || typeof element.addEventListener !== 'function') {
      throw new TypeError('WrenfeatherClient: element must be an object with addEventListener()');
    }
    if (!isObject(options)) throw new TypeError('WrenfeatherClient: options must be an object');
    const { timeout = 0, onProtocolError, observeRemoval = true } = options;
    checkTimeout('WrenfeatherClient', timeout);
    if (onProtocolError !== undefined && typeof onProtocolError !== 'function') {
      throw new TypeError('WrenfeatherClient: onProtocolError must be a function');
    }
    const other = openClients.get(element);
    if (other && !other.closed) {
      throw new Error('WrenfeatherClient: this element already has an open client; close it first');
    }

    const channel = new Channel(element, timeout,
      onProtocolError || ((error) => console.warn(error)));
    channel.owner = this;
    // The observer first: if it cannot be set up, nothing has been registered yet.
    if (observeRemoval) channel.observeRemoval();
    element.addEventListener('message', channel.listener);
    openClients.set(element, this);
    channels.set(this, channel);
  }

  /** The wrapped element. */
  get element() {
    return channels.get(this).element;
  }

  /** True once the client is closed, by close()/dispose() or because the element left the document. */
  get closed() {
    return channels.get(this).closed;
  }

  /** Requests posted whose responses have not arrived yet (timed-out ones included). */
  get pendingCount() {
    return channels.get(this).queue.length;
  }

  /** Resolves to every device, flat: audio inputs, then audio outputs, then video inputs. */
  getAllDevices(options) {
    return channels.get(this).request('getAllDevices', 'GetAllDevices', readDevices, undefined, options)
      .then(flatten);
  }

  /** Resolves to { audioinput, audiooutput, videoinput }, each an array of device entries. */
  getAllDevicesByKind(options) {
    return channels.get(this).request('getAllDevicesByKind', 'GetAllDevices', readDevices, undefined, options);
  }

  getCurrentRecordingDevice(options) {
    return channels.get(this).request('getCurrentRecordingDevice', 'GetCurrentRecordingDevice',
      readDeviceId, undefined, options);
  }

  getCurrentPlaybackDevice(options) {
    return channels.get(this).request('getCurrentPlaybackDevice', 'GetCurrentPlaybackDevice',
      readDeviceId, undefined, options);
  }

  getCurrentVideoDevice(options) {
    return channels.get(this).request('getCurrentVideoDevice', 'GetCurrentVideoDevice',
      readDeviceId, undefined, options);
  }

  getRecordingDeviceVolume(options) {
    return channels.get(this).request('getRecordingDeviceVolume', 'GetRecordingDeviceVolume',
      readVolume, undefined, options);
  }

  getPlaybackDeviceVolume(options) {
    return channels.get(this).request('getPlaybackDeviceVolume', 'GetPlaybackDeviceVolume',
      readVolume, undefined, options);
  }

  setCurrentRecordingDevice(deviceId, options) {
    return channels.get(this).request('setCurrentRecordingDevice', 'SetCurrentRecordingDevice', readResult,
      () => { checkDeviceId('setCurrentRecordingDevice', deviceId); return { deviceId }; }, options);
  }

  setCurrentPlaybackDevice(deviceId, options) {
    return channels.get(this).request('setCurrentPlaybackDevice', 'SetCurrentPlaybackDevice', readResult,
      () => { checkDeviceId('setCurrentPlaybackDevice', deviceId); return { deviceId }; }, options);
  }

  setCurrentVideoDevice(deviceId, options) {
    return channels.get(this).request('setCurrentVideoDevice', 'SetCurrentVideoDevice', readResult,
      () => { checkDeviceId('setCurrentVideoDevice', deviceId); return { deviceId }; }, options);
  }

  setRecordingDeviceVolume(volume, options) {
    return channels.get(this).request('setRecordingDeviceVolume', 'SetRecordingDeviceVolume', readResult,
      () => { checkVolume('setRecordingDeviceVolume', volume); return { volume }; }, options);
  }

  setPlaybackDeviceVolume(volume, options) {
    return channels.get(this).request('setPlaybackDeviceVolume', 'SetPlaybackDeviceVolume', readResult,
      () => { checkVolume('setPlaybackDeviceVolume', volume); return { volume }; }, options);
  }

  /**
   * Stops listening and rejects every pending request with a WrenfeatherClosedError (reason
   * "closed"); later calls reject at once. Safe to call more than once.
   */
  close() {
    channels.get(this).shutdown('closed');
  }

  /** Same as close(). */
  dispose() {
    channels.get(this).shutdown('closed');
  }
}
