import './main.css';
import { emitTo } from '../shared/event.js';

emitTo('overlay', 'vel-config', {});
console.log('[velumetra] control ready · backend online');
