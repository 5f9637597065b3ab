// Start-up of the control page.
import './main.css';
import { attachColourSwatches } from './colour_swatch.js';
import { attachConfirmDialog } from './confirm_dialog.js';
import { earlierList } from './earlier_storage.js';
import { attachJournal } from './journal_view.js';
import { createListKeeper, listsOf, openKeptData, reasonText } from './kept_data.js';
import { attachListNote } from './list_note.js';
import { attachListPicker } from './list_picker.js';
import { createMessageList, FIRST_LIST_NAME, firstList } from './message_list.js';
import { attachMessagesView, refreshCounters } from './messages_view.js';
import { attachOrders } from './orders.js';
import { attachListTransfer } from './list_transfer.js';
import { createPublisher } from './publish.js';
import { attachQuitWithoutTray } from './quit_without_tray.js';
import { keepControls, restoreControls } from './session_controls.js';
import { attachRemoteOrders, reportPower } from './remote_orders.js';
import { keptShownList } from './settings_form.js';
import { openSettingsStore } from './settings_store.js';
import { nativePictures } from './picture_use.js';
import { createShowNote } from './show_note.js';
import { attachSettingsView } from './settings_view.js';
import { runUpdateFlow } from './update_flow.js';
import { showView } from './views.js';
import { listen } from '../shared/event.js';
import { EVENTS } from '../shared/protocol.js';

const NBSP = '\u00a0';
const LIST_NOTES = {
  unavailable: `La liste enregistrée n'a pas pu être lue${NBSP}: elle ne peut pas être modifiée pour l'instant.`,
  unreadable:
    `La liste enregistrée n'a pas pu être lue${NBSP}: elle a été mise de côté, ` +
    'et la liste de départ la remplace.',
  setAside:
    "Une partie de la liste enregistrée n'a pas pu être relue et a été mise de côté ; le reste est là.",
};

/** What was kept, or null when it could not be read at all (the page then changes nothing). */
async function openKept() {
  try {
    return await openKeptData();
  } catch (error) {
    console.error(
      '[velumetra] kept data not read:',
      error instanceof Error ? error.message : String(error),
    );
    return null;
  }
}

// The lists to show: the kept ones; the list an earlier version kept in the web storage, at the
// first start of this one, as the first list; or the default list.
function startingLists(kept, earlierStorage) {
  if (kept === null) return { lists: [firstList([])], isKept: false, note: LIST_NOTES.unavailable };
  const { list } = kept;
  if (list.state === 'kept') {
    return {
      lists: listsOf(list.lists),
      isKept: true,
      note: list.setAside ? LIST_NOTES.setAside : null,
    };
  }
  if (list.state === 'unreadable')
    return { lists: [firstList()], isKept: false, note: LIST_NOTES.unreadable };
  return { lists: [firstList(earlierList(earlierStorage))], isKept: false, note: null };
}

function openList(kept, earlierStorage, shown) {
  const start = startingLists(kept, earlierStorage);
  let list = null;
  const keeper = createListKeeper({ kept: start.isKept, lists: () => list.wholeLists() });
  list = createMessageList({
    lists: start.lists,
    limits: kept?.limits ?? null,
    keeper,
    pictures: nativePictures,
    unavailable: kept === null ? LIST_NOTES.unavailable : null,
    shown,
  });
  return { list, keeper, note: start.note, isKept: start.isKept || kept === null };
}

async function startControlPage(doc, earlierStorage, session) {
  const kept = await openKept();
  const settingsNote = doc.getElementById('settings-note');
  const refuseSetting = (text) => {
    settingsNote.textContent = text;
  };
  // Before any control is wired: a number field takes its text as it stands then. The settings
  // kept between runs come first; a page loaded again within the run then takes what it had.
  const settings = openSettingsStore(doc, kept?.settings ?? { state: 'unavailable' }, {
    earlierStorage,
    // The controls are back to what is kept: that is sent again.
    onRefused: (text) => {
      refuseSetting(text);
      settingChanged();
    },
  });
  if (settings.note) settingsNote.textContent = settings.note;
  const onInThisRun = restoreControls(doc, session);
  // The list the user left is shown again: the settings said which.
  const {
    list,
    keeper,
    note: listNoteText,
    isKept,
  } = openList(kept, earlierStorage, keptShownList(doc));
  const showNote = createShowNote(doc);
  const { publish, publishInBackground, listChanged } = createPublisher(
    doc,
    () => list.flashable(),
    {
      onRecord: (record) => showNote.follow(record),
    },
  );
  // The story of a change of the settings or of the power switch: it is kept (for a reload within
  // the run, and for the next start), then sent. A change of the list is the list's own to keep.
  const store = () => {
    keepControls(doc, session);
    settings.save();
  };
  const settingChanged = () => {
    store();
    publishInBackground();
  };

  // Every kept change to the lists: the counters, then the overlay, with the texts again; showing
  // another list changes only the counters.
  list.subscribe((change) => {
    refreshCounters(doc, list);
    if (change.kind === 'shown') return;
    listChanged();
    publishInBackground();
  });

  const askConfirmation = attachConfirmDialog(doc);
  const power = attachOrders(doc, {
    publish,
    showNote,
    powerShown: reportPower,
    powerChanged: store,
  });
  const { setPower, sendPowerOrder } = power;
  attachSettingsView(doc, {
    changed: settingChanged,
    keptChanged: store,
    showMessages: () => showView(doc, 'messages'),
    refuse: refuseSetting,
  });
  attachColourSwatches(doc);
  const listNote = attachListNote(doc, list);
  attachListPicker(doc, { list, askConfirmation, note: listNote });
  // Which list is shown is kept with the settings, once the picker shows it.
  list.subscribe((change) => {
    if (change.kind === 'shown') store();
  });
  const { decorateRow } = attachJournal(doc, { askConfirmation });
  const { drawList } = attachMessagesView(doc, {
    list,
    askConfirmation,
    note: listNote,
    decorateRow,
  });
  attachListTransfer(doc, { list });
  doc.getElementById('to-settings').addEventListener('click', () => showView(doc, 'settings'));
  attachQuitWithoutTray(doc);

  drawList();
  refreshCounters(doc, list);
  if (listNoteText) listNote.refuse(listNoteText);
  // Kept lists with none left readable: a first one, empty, is made and kept.
  if (list.lists().length === 0)
    list.createList(FIRST_LIST_NAME).then((result) => result.ok || listNote.refuse(result.refusal));
  if (!isKept) {
    // The list shown is kept at once: from now on each change is one line of its journal.
    keeper.adopt().then((reason) => {
      if (reason !== null) {
        listNote.refuse(
          `Liste non enregistrée${NBSP}: ${reasonText(reason)}. Elle le sera à la prochaine modification.`,
        );
      }
    });
  }
  // Where the switch starts is kept at once: the next start resumes only what this run showed.
  if (onInThisRun !== null) {
    // The overlay is handed back its last orders by the shell itself; this page only shows them.
    setPower(onInThisRun);
    settingChanged();
  } else if (settings.resume) {
    // A new start that resumes: the overlay gets the record and the order whenever it listens.
    setPower(true);
    store();
    sendPowerOrder();
  } else {
    setPower(false);
    settingChanged();
  }
  // Once the switch shows where it starts: an order from outside applies to that.
  attachRemoteOrders(power);
  listen(EVENTS.heldBack, ({ payload }) => showNote.heldBack(payload)).catch((error) =>
    console.error("[velumetra] the overlay's word on held-back flashes not heard:", error),
  );
  runUpdateFlow(); // runs on by itself: the page is usable meanwhile
  console.log('[velumetra] control ready · backend online');
}

startControlPage(document, window.localStorage, window.sessionStorage);
