// The settings view: its controls hold the settings in use, so every change is told at once
// (main.js keeps it and sends it).
import { invoke } from '../shared/event.js';
import { attachActiveHoursFields } from './active_hours_fields.js';
import { attachDisplayTime } from './display_time.js';
import { attachFullScreenNote } from './full_screen_note.js';
import { attachNumberField } from './number_field.js';
import {
  SETTINGS_CONTROLS,
  controlsOfType,
  numbersInUse,
  positionBoxes,
  choiceInputs,
} from './settings_form.js';
import { COMMANDS } from '../shared/protocol.js';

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
    invoke(COMMANDS.launchAtLoginIsEnabled).then(
      (enabled) => setSwitch(switchButton, enabled === true),
      () => setSwitch(switchButton, fallback),
    );
  // The system's answer wins whenever it arrives, even after a click; a failed query leaves it off.
  showTheSystems(false);
  switchButton.addEventListener('click', async () => {
    const wanted = !isOn(switchButton);
    setSwitch(switchButton, wanted);
    try {
      await invoke(wanted ? COMMANDS.launchAtLoginEnable : COMMANDS.launchAtLoginDisable);
    } catch (error) {
      console.error('autostart toggle failed', error);
      refuse(AUTOSTART_NOT_CHANGED);
      await showTheSystems(!wanted);
    }
  });
}

// A field that loses focus shows the value in use; the other fields too, since a shortest pause
// typed above the longest one raises that one with it.
function attachNumberFields(doc, changed) {
  const settlers = controlsOfType('number').map(([member, id]) => {
    const field = doc.getElementById(id);
    return [member, field, attachNumberField(field, changed)];
  });
  for (const [, field] of settlers) {
    field.addEventListener('blur', () => {
      const numbers = numbersInUse(doc);
      for (const [member, , settle] of settlers) settle(numbers[member]);
    });
  }
}

/**
 * Wires the settings controls; `changed()` runs after each change of a published setting,
 * `keptChanged()` after a change of one that is only kept (« Reprendre au démarrage »),
 * `refuse(text)` says why a change did not take.
 */
export function attachSettingsView(doc, { changed, keptChanged, showMessages, refuse }) {
  attachNumberFields(doc, changed);
  for (const [, id] of controlsOfType('colour')) {
    doc.getElementById(id).addEventListener('input', changed);
  }
  const choices = controlsOfType('choice').flatMap(([, id]) => choiceInputs(doc, id));
  for (const control of [...positionBoxes(doc), ...choices]) {
    control.addEventListener('change', changed);
  }
  for (const [, id] of controlsOfType('switch')) {
    const settingSwitch = doc.getElementById(id);
    settingSwitch.addEventListener('click', () => {
      setSwitch(settingSwitch, !isOn(settingSwitch));
      changed();
    });
  }
  const timeIds = controlsOfType('time').map(([, id]) => id);
  attachActiveHoursFields(doc, timeIds, changed);
  attachDisplayTime(doc);
  attachFullScreenNote(doc);
  const resume = doc.getElementById(SETTINGS_CONTROLS.resumeAtLaunch.id);
  resume.addEventListener('click', () => {
    setSwitch(resume, !isOn(resume));
    keptChanged();
  });
  attachLaunchAtLogin(doc.getElementById('autostart'), refuse);
  doc.getElementById('to-messages').addEventListener('click', showMessages);
}
