#!/usr/bin/python3
"""The machine's facts as Python and util-linux see them, one "key=value" a line.
"""
import os, pwd, socket, subprocess
u = os.uname()
print('release=' + u.release)
print('machine=' + u.machine)
print('host=' + socket.gethostname())
entry = pwd.getpwuid(os.getuid())
print('user=' + entry.pw_name)
print('gecos=' + entry.pw_gecos)
print('cpus=%d' % os.sysconf('SC_NPROCESSORS_ONLN'))
print('usable=%d' % len(os.sched_getaffinity(0)))
cores = set()
for line in subprocess.run(['lscpu', '-p=core,socket'], capture_output=True, text=True).stdout.splitlines():
    if line and not line.startswith('#'):
        cores.add(tuple(line.split(',')))
print('cores=%d' % len(cores))
print('pagesize=%d' % os.sysconf('SC_PAGE_SIZE'))
print('memory=%d' % (os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE') // (1024 * 1024)))
print('uptime=' + open('/proc/uptime').read().split()[0])
print('parent=%d' % os.getppid())
block = open('/proc/cpuinfo').read().split('\n\n')[0]
info = {}
for line in block.splitlines():
    if ':' in line:
        key, value = line.split(':', 1)
        info.setdefault(key.strip(), value.strip())
print('vendor=' + info.get('vendor_id', ''))
print('model=' + info.get('model name', ''))
flags = info.get('flags', '').split()
for flag in ('sse2', 'avx', 'avx2'):
    print('%s=%d' % (flag, flag in flags))
def dmi(name):
    try:
        return open('/sys/class/dmi/id/' + name).read().strip()
    except OSError:
        return ''
print('product=' + dmi('product_name'))
print('vendorname=' + dmi('sys_vendor'))
