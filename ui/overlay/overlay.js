import { listen } from '../shared/event.js';

listen('vel-flash-now', () => {});
console.log('[velumetra-spike] overlay ready');
