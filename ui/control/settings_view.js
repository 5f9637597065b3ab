// The settings view: its controls are the only copy of the settings, so every change is sent at
// once and nothing is stored.
import { invoke } from '../shared/event.js';
import { attachActiveHoursFields } from './active_hours_fields.js';
import { attachDisplayTime } from './display_time.js';
import { attachNumberField } from './number_field.js';

const NUMBER_FIELDS = ['min-interval', 'max-interval', 'duration', 'font-size'];
const COLOUR_FIELDS = ['color', 'outline'];
// Switches whose state is part of the published settings.
const SETTING_SWITCHES = ['test-mode', 'pause-full-screen', 'active-hours'];

function isOn(switchButton) {
  return switchButton.getAttribute('aria-checked') === 'true';
}

function setSwitch(switchButton, on) {
  switchButton.setAttribute('aria-checked', on ? 'true' : 'false');
}

function attachLaunchAtLogin(switchButton) {
  // The system's answer wins whenever it arrives, even after a click; a failed query leaves it off.
  invoke('launch_at_login.is_enabled').then(
    (enabled) => setSwitch(switchButton, enabled === true),
    () => {},
  );
  switchButton.addEventListener('click', async () => {
    const wanted = !isOn(switchButton);
    setSwitch(switchButton, wanted);
    try {
      await invoke(wanted ? 'launch_at_login.enable' : 'launch_at_login.disable');
    } catch (error) {
      console.error('autostart toggle failed', error);
    }
  });
}

/** Wires the settings controls; `publishInBackground` sends the current settings without waiting. */
export function attachSettingsView(doc, { publishInBackground, showMessages }) {
  for (const id of NUMBER_FIELDS) attachNumberField(doc.getElementById(id), publishInBackground);
  for (const id of COLOUR_FIELDS) {
    doc.getElementById(id).addEventListener('input', publishInBackground);
  }
  for (const checkbox of doc.querySelectorAll('#pos-grid input[data-pos]')) {
    checkbox.addEventListener('change', publishInBackground);
  }
  for (const choice of doc.querySelectorAll('#screens input[name="screens"]')) {
    choice.addEventListener('change', publishInBackground);
  }
  for (const id of SETTING_SWITCHES) {
    const settingSwitch = doc.getElementById(id);
    settingSwitch.addEventListener('click', () => {
      setSwitch(settingSwitch, !isOn(settingSwitch));
      publishInBackground();
    });
  }
  attachActiveHoursFields(doc, publishInBackground);
  attachDisplayTime(doc);
  attachLaunchAtLogin(doc.getElementById('autostart'));
  doc.getElementById('to-messages').addEventListener('click', showMessages);
}
