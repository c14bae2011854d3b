// The demo page: one call element, device pickers, volume controls and the console, all through
// the page client. Works the same on a browser that runs the plugin and on `wrenfeather-host
// serve`, where the bridge stands in for it (the on-page console needs the bridge's
// "wrenfeather-console" events; the browser's own console has the lines either way).
import { DEVICE_KINDS, WrenfeatherClient } from '/_wrenfeather/wrenfeather-client.js';

const MAX_CONSOLE_LINES = 300;

const embed = document.getElementById('call');
const statusLine = document.getElementById('status');
const consoleList = document.getElementById('console');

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

embed.addEventListener('wrenfeather-console', (event) => show(event.detail.level, event.detail.text));

// The element takes messages once the plugin (or the bridge standing in for it) has set it up;
// the bridge does so at once and keeps early messages until the instance exists.
const loaded = new Promise((resolve) => embed.addEventListener('load', resolve, { once: true }));
const failed = new Promise((resolve, reject) => {
  embed.addEventListener('error', () => reject(new Error('the element did not start (see the console)')), { once: true });
});
failed.catch((error) => { statusLine.textContent = `Not started: ${error.message}`; });

const client = new WrenfeatherClient(embed, {
  timeout: 5000,
  onProtocolError: (error) => show('error', `client: ${error.message}`),
});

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

async function fillPickers() {
  const byKind = await client.getAllDevicesByKind();
  for (const kind of DEVICE_KINDS) {
    const select = document.getElementById(kind);
    select.replaceChildren(...byKind[kind].map((device) => new Option(device.label || device.deviceId, device.deviceId)));
    select.value = await getCurrent[kind]();
    select.disabled = byKind[kind].length === 0;
    select.addEventListener('change', async () => {
      const label = select.selectedOptions[0] ? select.selectedOptions[0].text : select.value;
      const accepted = await setCurrent[kind](select.value);
      show(accepted ? 'log' : 'warn', `${kind}: ${label} ${accepted ? 'selected' : 'refused'}`);
      select.value = await getCurrent[kind]();
    });
  }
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

async function start() {
  if (typeof embed.postMessage !== 'function') await Promise.race([loaded, failed]);
  await Promise.race([fillPickers(), failed]);
  statusLine.textContent = `In channel ${embed.getAttribute('channel')}`;
  await wireVolumes();
  document.body.dataset.ready = 'true';
}

// For tools and tests: the client, and a promise that settles when the controls are filled.
window.wrenfeatherDemo = {
  client,
  ready: start().catch((error) => {
    statusLine.textContent = `Not started: ${error.message}`;
    show('error', error.message);
    throw error;
  }),
};
