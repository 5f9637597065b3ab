// The settings view: its controls hold the settings in use, so every change is sent at once (and
// kept for the next start by the publication itself).
import { invoke } from '../shared/event.js';
import { attachActiveHoursFields } from './active_hours_fields.js';
import { attachDisplayTime } from './display_time.js';
import { attachLookControls } from './flash_look_controls.js';
import { attachFullScreenNote } from './full_screen_note.js';
import { attachNumberField } from './number_field.js';
import { NUMBER_FIELDS, numbersInUse } from './publish.js';

const COLOUR_FIELDS = ['color', 'outline'];
// Switches whose state is part of the published settings.
const SETTING_SWITCHES = ['test-mode', 'pause-full-screen', 'pause-locked', 'active-hours'];

function isOn(switchButton) {
  return switchButton.getAttribute('aria-checked') === 'true';
}

function setSwitch(switchButton, on) {
  switchButton.setAttribute('aria-checked', on ? 'true' : 'false');
}

const NBSP = '\u00a0';
const AUTOSTART_NOT_CHANGED =
  `Démarrage à la connexion non modifié${NBSP}: l'entrée de démarrage n'a pas pu être écrite. ` +
  'Le réglage est resté comme avant.';

// The switch shows what the system says: at load, and again after a change it refused.
function attachLaunchAtLogin(switchButton, refuse) {
  const showTheSystems = (fallback) =>
    invoke('launch_at_login.is_enabled').then(
      (enabled) => setSwitch(switchButton, enabled === true),
      () => setSwitch(switchButton, fallback),
    );
  // The system's answer wins whenever it arrives, even after a click; a failed query leaves it off.
  showTheSystems(false);
  switchButton.addEventListener('click', async () => {
    const wanted = !isOn(switchButton);
    setSwitch(switchButton, wanted);
    try {
      await invoke(wanted ? 'launch_at_login.enable' : 'launch_at_login.disable');
    } catch (error) {
      console.error('autostart toggle failed', error);
      refuse(AUTOSTART_NOT_CHANGED);
      await showTheSystems(!wanted);
    }
  });
}

// A field that loses focus shows the value in use; the other fields too, since a shortest pause
// typed above the longest one raises that one with it.
function attachNumberFields(doc, publishInBackground) {
  const settlers = Object.entries(NUMBER_FIELDS).map(([member, id]) => {
    const field = doc.getElementById(id);
    return [member, field, attachNumberField(field, publishInBackground)];
  });
  for (const [, field] of settlers) {
    field.addEventListener('blur', () => {
      const numbers = numbersInUse(doc);
      for (const [member, , settle] of settlers) settle(numbers[member]);
    });
  }
}

/**
 * Wires the settings controls; `publishInBackground` sends the current settings without waiting,
 * `keepSettings` stores them for the next start (for a switch that is not published), `refuse(text)`
 * says why a change did not take.
 */
export function attachSettingsView(
  doc,
  { publishInBackground, keepSettings, showMessages, refuse },
) {
  attachNumberFields(doc, publishInBackground);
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
  attachLookControls(doc, publishInBackground);
  attachDisplayTime(doc);
  attachFullScreenNote(doc);
  const resume = doc.getElementById('resume-at-launch');
  resume.addEventListener('click', () => {
    setSwitch(resume, !isOn(resume));
    keepSettings();
  });
  attachLaunchAtLogin(doc.getElementById('autostart'), refuse);
  doc.getElementById('to-messages').addEventListener('click', showMessages);
}
