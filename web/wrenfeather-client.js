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
// Plain ES module, no build step, no dependencies.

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
  if (!(timeout >= 0) || timeout === Infinity) {
    throw new RangeError(`${where}: timeout must be 0 (off) or a positive finite number, got ${timeout}`);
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
  return DEVICE_KINDS.flatMap((kind) => grouped[kind]);
}

/**
 * Client for one plugin element. All methods return Promises; see wrenfeather-client.d.ts and
 * README.md for the contract.
 */
export class WrenfeatherClient {
  #element;
  #timeout;
  #onProtocolError;
  #queue = []; // { command, map, resolve, reject, timer, abandoned }, oldest first
  #closed = false;
  #closeReason = undefined;
  #observer = null;
  #listener = (event) => this.#onMessage(event);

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

    this.#element = element;
    this.#timeout = timeout;
    this.#onProtocolError = onProtocolError ?? ((error) => console.warn(error));
    element.addEventListener('message', this.#listener);
    openClients.set(element, this);
    if (observeRemoval) this.#observeRemoval();
  }

  /** The wrapped element. */
  get element() {
    return this.#element;
  }

  /** True once the client is closed, by close()/dispose() or because the element left the document. */
  get closed() {
    return this.#closed;
  }

  /** Requests posted whose responses have not arrived yet (timed-out ones included). */
  get pendingCount() {
    return this.#queue.length;
  }

  /** Resolves to every device, flat: audio inputs, then audio outputs, then video inputs. */
  getAllDevices(options) {
    return this.#request('getAllDevices', 'GetAllDevices', readDevices, undefined, options).then(flatten);
  }

  /** Resolves to { audioinput, audiooutput, videoinput }, each an array of device entries. */
  getAllDevicesByKind(options) {
    return this.#request('getAllDevicesByKind', 'GetAllDevices', readDevices, undefined, options);
  }

  getCurrentRecordingDevice(options) {
    return this.#request('getCurrentRecordingDevice', 'GetCurrentRecordingDevice', readDeviceId, undefined, options);
  }

  getCurrentPlaybackDevice(options) {
    return this.#request('getCurrentPlaybackDevice', 'GetCurrentPlaybackDevice', readDeviceId, undefined, options);
  }

  getCurrentVideoDevice(options) {
    return this.#request('getCurrentVideoDevice', 'GetCurrentVideoDevice', readDeviceId, undefined, options);
  }

  getRecordingDeviceVolume(options) {
    return this.#request('getRecordingDeviceVolume', 'GetRecordingDeviceVolume', readVolume, undefined, options);
  }

  getPlaybackDeviceVolume(options) {
    return this.#request('getPlaybackDeviceVolume', 'GetPlaybackDeviceVolume', readVolume, undefined, options);
  }

  setCurrentRecordingDevice(deviceId, options) {
    return this.#request('setCurrentRecordingDevice', 'SetCurrentRecordingDevice', readResult,
      () => { checkDeviceId('setCurrentRecordingDevice', deviceId); return { deviceId }; }, options);
  }

  setCurrentPlaybackDevice(deviceId, options) {
    return this.#request('setCurrentPlaybackDevice', 'SetCurrentPlaybackDevice', readResult,
      () => { checkDeviceId('setCurrentPlaybackDevice', deviceId); return { deviceId }; }, options);
  }

  setCurrentVideoDevice(deviceId, options) {
    return this.#request('setCurrentVideoDevice', 'SetCurrentVideoDevice', readResult,
      () => { checkDeviceId('setCurrentVideoDevice', deviceId); return { deviceId }; }, options);
  }

  setRecordingDeviceVolume(volume, options) {
    return this.#request('setRecordingDeviceVolume', 'SetRecordingDeviceVolume', readResult,
      () => { checkVolume('setRecordingDeviceVolume', volume); return { volume }; }, options);
  }

  setPlaybackDeviceVolume(volume, options) {
    return this.#request('setPlaybackDeviceVolume', 'SetPlaybackDeviceVolume', readResult,
      () => { checkVolume('setPlaybackDeviceVolume', volume); return { volume }; }, options);
  }

  /**
   * Stops listening and rejects every pending request with a WrenfeatherClosedError (reason
   * "closed"); later calls reject at once. Safe to call more than once.
   */
  close() {
    this.#shutdown('closed');
  }

  /** Same as close(). */
  dispose() {
    this.#shutdown('closed');
  }

  // Builds, validates and posts one request. Every check happens before anything is posted, and
  // failures come back as a rejected Promise, never as a synchronous throw.
  #request(method, command, map, params, options) {
    try {
      if (this.#closed) throw this.#closedError(`${method}: cannot send ${command}`, command);
      const extra = params ? params() : undefined;
      const timeout = this.#requestTimeout(method, options);
      if (this.#element.isConnected === false) {
        this.#shutdown('removed');
        throw this.#closedError(`${method}: cannot send ${command}`, command);
      }
      if (typeof this.#element.postMessage !== 'function') {
        throw new WrenfeatherError(
          `${method}: the element has no postMessage(); is the plugin loaded yet?`, command);
      }
      return this.#post({ type: 'Request', command, ...extra }, map, timeout);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  #requestTimeout(method, options) {
    if (options === undefined) return this.#timeout;
    if (!isObject(options)) throw new TypeError(`${method}: options must be an object`);
    if (options.timeout === undefined) return this.#timeout;
    checkTimeout(method, options.timeout);
    return options.timeout;
  }

  #post(message, map, timeout) {
    return new Promise((resolve, reject) => {
      const entry = { command: message.command, map, resolve, reject, timer: undefined, abandoned: false };
      // Queued before posting, so that even a host that answers synchronously finds it.
      this.#queue.push(entry);
      try {
        this.#element.postMessage(message);
      } catch (error) {
        const index = this.#queue.indexOf(entry);
        if (index >= 0) this.#queue.splice(index, 1);
        reject(error);
        return;
      }
      if (timeout > 0) entry.timer = setTimeout(() => this.#expire(entry, timeout), timeout);
    });
  }

  // A timed-out request keeps its place in the queue, so that a late response is absorbed by it
  // instead of being paired with a younger request.
  #expire(entry, timeout) {
    entry.timer = undefined;
    entry.abandoned = true;
    entry.reject(new WrenfeatherTimeoutError(
      `${entry.command}: no response within ${timeout} ms`, entry.command, timeout));
  }

  #onMessage(event) {
    if (this.#closed) return;
    const data = isObject(event) ? event.data : undefined;
    if (!isObject(data) || data.type !== 'Response') return; // not ours to match
    this.#match(data);
  }

  // Pairs one response with the queue. The normal case is the oldest request. Otherwise:
  // - If a younger request has the response's command, the requests before it can no longer be
  //   answered (responses keep request order): they are rejected with a protocol error and the
  //   response goes to that younger request.
  // - If no request has that command, the response is not an answer to anything in flight: it is
  //   reported and dropped, and the queue stays as it is.
  #match(response) {
    const command = response.command;
    const index = this.#queue.findIndex((entry) => entry.command === command);
    if (index < 0) {
      const head = this.#queue[0];
      this.#report(new WrenfeatherProtocolError(head
        ? `unexpected response to ${describe(command)} while ${head.command} is the oldest pending request; response ignored`
        : `unexpected response to ${describe(command)} with no request pending; response ignored`,
      typeof command === 'string' ? command : undefined, response));
      return;
    }
    if (index > 0) {
      const skipped = this.#queue.splice(0, index);
      const names = skipped.map((entry) => entry.command).join(', ');
      for (const entry of skipped) {
        this.#settleTimer(entry);
        if (entry.abandoned) continue;
        entry.reject(new WrenfeatherProtocolError(
          `${entry.command}: no response; a response to the later request ${command} arrived first`,
          entry.command, response));
      }
      this.#report(new WrenfeatherProtocolError(
        `response to ${command} arrived while ${skipped[0].command} was the oldest pending request; ` +
        `dropped unanswered request(s): ${names}`, command, response));
    }
    const entry = this.#queue.shift();
    this.#settleTimer(entry);
    if (entry.abandoned) return;
    let value;
    try {
      value = entry.map(response);
    } catch (reason) {
      const error = new WrenfeatherProtocolError(
        `malformed response to ${command}: ${reason.message}`, command, response);
      entry.reject(error);
      this.#report(error);
      return;
    }
    entry.resolve(value);
  }

  #settleTimer(entry) {
    if (entry.timer !== undefined) clearTimeout(entry.timer);
    entry.timer = undefined;
  }

  #report(error) {
    this.#onProtocolError(error);
  }

  #closedError(prefix, command) {
    const why = this.#closeReason === 'removed'
      ? 'the plugin element was removed from the document'
      : 'the client is closed';
    return new WrenfeatherClosedError(`${prefix}: ${why}`, command, this.#closeReason);
  }

  #shutdown(reason) {
    if (this.#closed) return;
    this.#closed = true;
    this.#closeReason = reason;
    if (typeof this.#element.removeEventListener === 'function') {
      this.#element.removeEventListener('message', this.#listener);
    }
    if (this.#observer) this.#observer.disconnect();
    this.#observer = null;
    if (openClients.get(this.#element) === this) openClients.delete(this.#element);
    const queue = this.#queue;
    this.#queue = [];
    for (const entry of queue) {
      this.#settleTimer(entry);
      if (!entry.abandoned) entry.reject(this.#closedError(`${entry.command}: no response`, entry.command));
    }
  }

  // In a browser, a plugin element that leaves the document loses its plugin instance (also when
  // it is moved: the re-inserted element gets a new one), so its pending requests would never be
  // answered. Watch the document for removals that take the element with them.
  #observeRemoval() {
    const Observer = globalThis.MutationObserver;
    const doc = this.#element.ownerDocument;
    if (typeof Observer !== 'function' || !isObject(doc)) return;
    const element = this.#element;
    this.#observer = new Observer((records) => {
      const removed = records.some((record) => Array.from(record.removedNodes ?? []).some(
        (node) => node === element || (typeof node.contains === 'function' && node.contains(element))));
      if (removed || element.isConnected === false) this.#shutdown('removed');
    });
    this.#observer.observe(doc, { childList: true, subtree: true });
    // Inside a shadow tree, removals there are not seen from the document.
    const root = typeof element.getRootNode === 'function' ? element.getRootNode() : undefined;
    if (isObject(root) && root !== doc && isObject(root.host)) {
      this.#observer.observe(root, { childList: true, subtree: true });
    }
  }
}
