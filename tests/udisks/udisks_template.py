'''A udisksd for python3-dbusmock: the objects and properties the drive reader asks for, laid
out and typed as udisks' own interface description has them (org.freedesktop.UDisks2.Block,
.Drive, .Drive.Ata as of udisks 2.9; .NVMe.Controller as of 2.10).

Parameters (JSON):
  version  Manager.Version, e.g. "2.9.4"
  blocks   {"sda": "<drive name>" | null}: block devices, each on a drive or on none ("/")
  drives   {"<name>": {"ata": {...}} | {"nvme": {...}} | {}}: drives, with the properties of
           their ATA or NVMe interface that differ from an idle drive's
'''

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

ROOT = '/org/freedesktop/UDisks2'
MANAGER_IFACE = 'org.freedesktop.UDisks2.Manager'
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'
ATA_IFACE = 'org.freedesktop.UDisks2.Drive.Ata'
NVME_IFACE = 'org.freedesktop.UDisks2.NVMe.Controller'


def _bytes(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b'\0'], signature='y')


def _block(name, drive):
    return {
        'Device': _bytes('/dev/' + name),
        'PreferredDevice': _bytes('/dev/' + name),
        'Symlinks': dbus.Array([], signature='ay'),
        'DeviceNumber': dbus.UInt64(0),
        'Id': dbus.String(''),
        'Size': dbus.UInt64(500107862016),
        'ReadOnly': dbus.Boolean(False),
        'Drive': dbus.ObjectPath(drive),
        'MDRaid': dbus.ObjectPath('/'),
        'MDRaidMember': dbus.ObjectPath('/'),
        'IdUsage': dbus.String(''),
        'IdType': dbus.String(''),
        'IdVersion': dbus.String(''),
        'IdLabel': dbus.String(''),
        'IdUUID': dbus.String(''),
        'Configuration': dbus.Array([], signature='(sa{sv})'),
        'CryptoBackingDevice': dbus.ObjectPath('/'),
        'HintPartitionable': dbus.Boolean(True),
        'HintSystem': dbus.Boolean(True),
        'HintIgnore': dbus.Boolean(False),
        'HintAuto': dbus.Boolean(False),
        'HintName': dbus.String(''),
        'HintIconName': dbus.String(''),
        'HintSymbolicIconName': dbus.String(''),
        'UserspaceMountOptions': dbus.Array([], signature='s'),
    }


def _drive(name, rotating):
    return {
        'Vendor': dbus.String(''),
        'Model': dbus.String(name),
        'Revision': dbus.String('1.0'),
        'Serial': dbus.String('S0'),
        'WWN': dbus.String(''),
        'Id': dbus.String(name),
        'Configuration': dbus.Dictionary({}, signature='sv'),
        'Media': dbus.String(''),
        'MediaCompatibility': dbus.Array([], signature='s'),
        'MediaRemovable': dbus.Boolean(False),
        'MediaAvailable': dbus.Boolean(True),
        'MediaChangeDetected': dbus.Boolean(True),
        'Size': dbus.UInt64(500107862016),
        'TimeDetected': dbus.UInt64(0),
        'TimeMediaDetected': dbus.UInt64(0),
        'Optical': dbus.Boolean(False),
        'OpticalBlank': dbus.Boolean(False),
        'OpticalNumTracks': dbus.UInt32(0),
        'OpticalNumAudioTracks': dbus.UInt32(0),
        'OpticalNumDataTracks': dbus.UInt32(0),
        'OpticalNumSessions': dbus.UInt32(0),
        'RotationRate': dbus.Int32(7200 if rotating else 0),
        'ConnectionBus': dbus.String(''),
        'Seat': dbus.String('seat0'),
        'Removable': dbus.Boolean(False),
        'Ejectable': dbus.Boolean(False),
        'SortKey': dbus.String('00coldplug/10ata/' + name),
        'CanPowerOff': dbus.Boolean(False),
        'SiblingId': dbus.String(''),
    }


# Each property's D-Bus type, so a test's JSON number becomes what udisksd would send.
ATA_TYPES = {
    'SmartSupported': dbus.Boolean, 'SmartEnabled': dbus.Boolean, 'SmartUpdated': dbus.UInt64,
    'SmartFailing': dbus.Boolean, 'SmartPowerOnSeconds': dbus.UInt64,
    'SmartTemperature': dbus.Double, 'SmartNumAttributesFailing': dbus.Int32,
    'SmartNumAttributesFailedInThePast': dbus.Int32, 'SmartNumBadSectors': dbus.Int64,
    'SmartSelftestStatus': dbus.String, 'SmartSelftestPercentRemaining': dbus.Int32,
    'PmSupported': dbus.Boolean, 'PmEnabled': dbus.Boolean, 'ApmSupported': dbus.Boolean,
    'ApmEnabled': dbus.Boolean, 'AamSupported': dbus.Boolean, 'AamEnabled': dbus.Boolean,
    'AamVendorRecommendedValue': dbus.Int32, 'WriteCacheSupported': dbus.Boolean,
    'WriteCacheEnabled': dbus.Boolean, 'ReadLookaheadSupported': dbus.Boolean,
    'ReadLookaheadEnabled': dbus.Boolean, 'SecurityEraseUnitMinutes': dbus.Int32,
    'SecurityEnhancedEraseUnitMinutes': dbus.Int32, 'SecurityFrozen': dbus.Boolean,
}
NVME_TYPES = {
    'State': dbus.String, 'ControllerID': dbus.UInt16, 'FGUID': dbus.String,
    'NVMeRevision': dbus.String, 'UnallocatedCapacity': dbus.UInt64, 'SmartUpdated': dbus.UInt64,
    'SmartPowerOnHours': dbus.UInt64, 'SmartTemperature': dbus.UInt16,
    'SmartSelftestStatus': dbus.String, 'SmartSelftestPercentRemaining': dbus.Int32,
    'SanitizeStatus': dbus.String, 'SanitizePercentRemaining': dbus.Int32,
}
ATA_IDLE = {
    'SmartSupported': True, 'SmartEnabled': True, 'SmartUpdated': 0, 'SmartFailing': False,
    'SmartPowerOnSeconds': 0, 'SmartTemperature': 0.0, 'SmartNumAttributesFailing': 0,
    'SmartNumAttributesFailedInThePast': 0, 'SmartNumBadSectors': 0,
    'SmartSelftestStatus': 'success', 'SmartSelftestPercentRemaining': 0,
    'PmSupported': True, 'PmEnabled': True, 'ApmSupported': False, 'ApmEnabled': False,
    'AamSupported': False, 'AamEnabled': False, 'AamVendorRecommendedValue': 0,
    'WriteCacheSupported': True, 'WriteCacheEnabled': True, 'ReadLookaheadSupported': True,
    'ReadLookaheadEnabled': True, 'SecurityEraseUnitMinutes': 0,
    'SecurityEnhancedEraseUnitMinutes': 0, 'SecurityFrozen': True,
}
NVME_IDLE = {
    'State': 'live', 'ControllerID': 1, 'FGUID': '', 'NVMeRevision': '1.4',
    'UnallocatedCapacity': 0, 'SmartUpdated': 0, 'SmartPowerOnHours': 0, 'SmartTemperature': 0,
    'SmartSelftestStatus': '', 'SmartSelftestPercentRemaining': -1, 'SanitizeStatus': '',
    'SanitizePercentRemaining': -1,
}


def _typed(idle, types, given):
    values = dict(idle)
    values.update(given)
    return {key: types[key](value) for key, value in values.items()}


def load(mock, parameters):
    mock.AddObject(ROOT + '/Manager', MANAGER_IFACE, {
        'Version': dbus.String(parameters.get('version', '2.9.4')),
        'SupportedFilesystems': dbus.Array(['ext4'], signature='s'),
        'SupportedEncryptionTypes': dbus.Array(['luks2'], signature='s'),
        'DefaultEncryptionType': dbus.String('luks2'),
    }, [])
    for name, spec in parameters.get('drives', {}).items():
        path = ROOT + '/drives/' + name
        mock.AddObject(path, DRIVE_IFACE, _drive(name, 'ata' in spec), [])
        obj = mockobject.get_object(path)
        if 'ata' in spec:
            obj.AddProperties(ATA_IFACE, _typed(ATA_IDLE, ATA_TYPES, spec['ata']))
        if 'nvme' in spec:
            obj.AddProperties(NVME_IFACE, _typed(NVME_IDLE, NVME_TYPES, spec['nvme']))
    for name, drive in parameters.get('blocks', {}).items():
        path = ROOT + '/drives/' + drive if drive else '/'
        mock.AddObject(ROOT + '/block_devices/' + name, BLOCK_IFACE, _block(name, path), [])
