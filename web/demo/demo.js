// The demo page: one call element with its two halves labelled, device pickers, volume controls,
// the call's state, a console filterable by level (the verbose trace, "log", hidden at first),
// and (under `wrenfeather-host serve`) buttons that change the simulated call. Everything goes through the page client; the element has
// events="on", so the page hears the call's events.
import { DEVICE_KINDS, WrenfeatherClient } from '/_wrenfeather/wrenfeather-client.js';

const MAX_CONSOLE_LINES = 300;
// How long to wait for the engine to report the join before saying so.
const JOIN_PATIENCE_MS = 5000;

const embed = document.getElementById('call');
const channel = embed.getAttribute('channel');
const statusLine = document.getElementById('status');
const consoleList = document.getElementById('console');
const remoteLabel = document.getElementById('remote-label');

function show(level, text) {
  const item = document.createElement('li');
  item.className = level;
  const tag = document.createElement('span');
  tag.className = 'level';
  tag.textContent = level;
  item.append(tag, text);
  consoleList.append(item);
  while (consoleList.children.length > MAX_CONSOLE_LINES) consoleList.firstElementChild.remove();
  consoleList.scrollTop = consoleList.scrollHeight;
}

for (const box of document.querySelectorAll('.filters input')) {
  box.addEventListener('change', () => consoleList.classList.toggle(`hide-${box.dataset.level}`, !box.checked));
}

// The call's state in the header: a failure reads as one, never as "In channel".
const call = { joined: false, failed: false };
function status(kind, text) {
  statusLine.className = kind;
  statusLine.textContent = text;
}
function fail(text) {
  call.failed = true;
  status('error', text);
}

// The bridge's console lines (the browser's own console has them either way). An error before
// the join means the call did not start as it should.
function consoleLine(level, text) {
  show(level, text);
  if (level === 'error' && !call.joined && !call.failed) fail(`Not joined: ${text}`);
}
let linesHeard = 0;
embed.addEventListener('wrenfeather-console', (event) => {
  linesHeard += 1;
  consoleLine(event.detail.level, event.detail.text);
});
// Lines that came before this script (it loads after the bridge): the bridge keeps them.
async function replayEarlyLines() {
  const bridge = await import('/_wrenfeather/wrenfeather-bridge.js').catch(() => null);
  const state = bridge && bridge.bridgeOf(embed);
  if (!state || !Array.isArray(state.consoleLines)) return;
  const early = state.consoleLines.slice(0, Math.max(0, state.consoleLines.length - linesHeard));
  const later = Array.from(consoleList.children);
  consoleList.replaceChildren();
  for (const line of early) consoleLine(line.level, line.text);
  consoleList.append(...later);
  // The earliest error says best why the call did not start.
  const firstError = early.find((line) => line.level === 'error');
  if (firstError && !call.joined) fail(`Not joined: ${firstError.text}`);
}

const client = new WrenfeatherClient(embed, {
  onProtocolError: (error) => show('error', `client: ${error.message}`),
});

function describe(detail) {
  return Object.entries(detail).map(([key, value]) => `${key}=${JSON.stringify(value)}`).join(' ');
}
for (const name of ['joined', 'rejoined', 'left', 'userJoined', 'userOffline', 'firstLocalVideoFrame',
  'firstRemoteVideoFrame', 'remoteVideoDrawn', 'videoSizeChanged', 'userMuteAudio', 'userMuteVideo',
  'userEnableVideo', 'connectionLost', 'connectionInterrupted', 'warning', 'error', 'dataChannelError',
  'failed', 'eventsDropped']) {
  client.addEventListener(name, (event) => show('event', `${name} ${describe(event.detail)}`));
}
client.addEventListener('devicechange', ({ detail }) => show('event', `devicechange ${detail.kind} ${detail.deviceId} ${detail.state}`));

let drawnUid = null;
const videoOff = new Set();
client.addEventListener('remoteVideoDrawn', (event) => {
  drawnUid = event.detail.uid;
  remoteLabel.textContent = drawnUid === null ? 'Remote: nobody' : `Remote: user ${drawnUid}${videoOff.has(drawnUid) ? ' (video off)' : ''}`;
  updateScenarioButtons();
});
client.addEventListener('userEnableVideo', (event) => {
  if (event.detail.enabled) videoOff.delete(event.detail.uid);
  else videoOff.add(event.detail.uid);
  if (event.detail.uid === drawnUid) {
    remoteLabel.textContent = `Remote: user ${drawnUid}${videoOff.has(drawnUid) ? ' (video off)' : ''}`;
  }
  updateScenarioButtons();
});
// The header follows the client's connection state ('failed' comes through joined(), below).
const STATE_TEXT = {
  connected: (c) => ['ok', `In channel ${c.channel} as user ${c.uid}`],
  reconnected: (c) => ['ok', `In channel ${c.channel} as user ${c.uid} (rejoined)`],
  interrupted: () => ['warn', 'Connection interrupted'],
  lost: () => ['warn', 'Connection lost'],
  left: () => ['pending', 'Left the channel'],
};
client.addEventListener('statechange', ({ detail }) => {
  if (detail.call.joined) call.joined = true;
  const text = STATE_TEXT[detail.state];
  if (text && (!call.failed || detail.state === 'left')) status(...text(detail.call));
});
client.addEventListener('error', (event) => fail(`Engine error ${event.detail.code}: ${event.detail.message}`));

const getCurrent = {
  audioinput: () => client.getCurrentRecordingDevice(),
  audiooutput: () => client.getCurrentPlaybackDevice(),
  videoinput: () => client.getCurrentVideoDevice(),
};
const setCurrent = {
  audioinput: (id) => client.setCurrentRecordingDevice(id),
  audiooutput: (id) => client.setCurrentPlaybackDevice(id),
  videoinput: (id) => client.setCurrentVideoDevice(id),
};
const volumes = {
  recording: { get: () => client.getRecordingDeviceVolume(), set: (v) => client.setRecordingDeviceVolume(v) },
  playback: { get: () => client.getPlaybackDeviceVolume(), set: (v) => client.setPlaybackDeviceVolume(v) },
};

async function fillPicker(kind, byKind) {
  const select = document.getElementById(kind);
  select.replaceChildren(...byKind[kind].map((device) => new Option(device.label || device.deviceId, device.deviceId)));
  select.value = (await getCurrent[kind]()) ?? '';
  select.disabled = byKind[kind].length === 0;
}

async function fillPickers() {
  const byKind = await client.getAllDevicesByKind();
  for (const kind of DEVICE_KINDS) {
    await fillPicker(kind, byKind);
    const select = document.getElementById(kind);
    select.addEventListener('change', async () => {
      const label = select.selectedOptions[0] ? select.selectedOptions[0].text : select.value;
      const accepted = await setCurrent[kind](select.value);
      show(accepted ? 'info' : 'warn', `${kind}: ${label} ${accepted ? 'selected' : 'refused'}`);
      select.value = (await getCurrent[kind]()) ?? '';
    });
  }
  // A device came or went: the event brings the lists as they are now.
  client.addEventListener('devicechange', async ({ detail }) => {
    const again = detail.devices || await client.getAllDevicesByKind();
    for (const kind of DEVICE_KINDS) await fillPicker(kind, again);
  });
}

async function showVolume(name) {
  const volume = await volumes[name].get();
  document.getElementById(`${name}-volume`).value = volume === null ? 0 : volume;
  document.getElementById(`${name}-volume-value`).value = volume === null ? '–' : volume.toFixed(3);
  return volume;
}

async function wireVolumes() {
  for (const name of Object.keys(volumes)) {
    const slider = document.getElementById(`${name}-volume`);
    await showVolume(name);
    slider.disabled = false;
    slider.addEventListener('change', async () => {
      const accepted = await volumes[name].set(Number(slider.value));
      if (!accepted) show('warn', `${name} volume: refused`);
      await showVolume(name);
    });
  }
}

// Under `wrenfeather-host serve` the bridge can change the simulated call.
let scenario = null;
function updateScenarioButtons() {
  document.getElementById('remove-user').disabled = drawnUid === null;
  document.getElementById('toggle-video').disabled = drawnUid === null;
  document.getElementById('toggle-video').textContent =
    drawnUid !== null && videoOff.has(drawnUid) ? "Start the drawn user's video" : "Stop the drawn user's video";
}
async function wireScenarios() {
  const bridge = await import('/_wrenfeather/wrenfeather-bridge.js').catch(() => null);
  if (!bridge || typeof bridge.scenario !== 'function') return;
  scenario = (action) => bridge.scenario(embed, action).catch((error) => { show('error', error.message); return null; });
  const actions = {
    'add-user': () => scenario({ do: 'addUser' }),
    'remove-user': () => drawnUid !== null && scenario({ do: 'removeUser', uid: drawnUid }),
    'toggle-video': () => drawnUid !== null && scenario({ do: 'userVideo', uid: drawnUid, enabled: videoOff.has(drawnUid) }),
    'lose-connection': () => scenario({ do: 'event', name: 'onConnectionLost' }),
    'engine-error': () => scenario({ do: 'event', name: 'onError', ints: [17], strings: ['a simulated engine error'] }),
    'plug-camera': async () => {
      const button = document.getElementById('plug-camera');
      const plugged = button.dataset.plugged === 'true';
      const done = await scenario({ do: plugged ? 'unplugDevice' : 'plugDevice', kind: 'videoinput', deviceId: 'usb#demo-camera', label: 'Plugged Camera' });
      if (done === null) return;
      button.dataset.plugged = String(!plugged);
      button.textContent = plugged ? 'Plug in a camera' : 'Unplug the camera';
    },
    // Requests made meanwhile time out after the client's 5 s.
    stall: () => scenario({ do: 'stall', seconds: 6 }),
  };
  for (const [id, run] of Object.entries(actions)) document.getElementById(id).addEventListener('click', run);
  updateScenarioButtons();
  document.getElementById('scenarios').hidden = false;
}

async function start() {
  await replayEarlyLines();
  wireScenarios();
  try {
    await client.ready;
  } catch (error) {
    fail(`Refused: ${error.message}`);
    throw error;
  }
  if (!call.joined && !call.failed) status('pending', `Joining ${channel}…`);
  // A failed start-up step says why the call did not start.
  client.joined().catch((error) => { if (!call.failed) fail(`Not joined: ${error.message}`); });
  setTimeout(() => {
    if (!call.joined && !call.failed) status('warn', `Not in channel ${channel} yet (see the console)`);
  }, JOIN_PATIENCE_MS);
  await fillPickers();
  await wireVolumes();
  document.body.dataset.ready = 'true';
}

// For tools and tests: the client, and a promise that settles when the controls are filled.
window.wrenfeatherDemo = {
  client,
  ready: start().catch((error) => {
    show('error', error.message);
    throw error;
  }),
};
